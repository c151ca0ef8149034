// Session keys with their SM4 streams, hashes, and the public-key operations that
// need no key of the token.

#include "common/Secrets/Wipe.h"
#include "vkey/core/Sm2Token.h"
#include "vkey/daemon/TokenService.h"
#include "vkey/protocol/TokenOps.h"

namespace vkey::daemon {

using namespace proto;

namespace {

// Turns a stream's result into the code sent to the client. Failed leaves the switch and shares
// the SAR_FAIL after it.
uint32_t codeOf(Sm4Stream::Result result) {
  switch (result) {
    case Sm4Stream::Result::Ok:
      return SAR_OK;
    case Sm4Stream::Result::BadLength:
      return SAR_INDATALENERR;
    case Sm4Stream::Result::BadPadding:
      return SAR_DECRYPTPADERR;
    case Sm4Stream::Result::Failed:
      break;
  }
  return SAR_FAIL;
}

// Reads x first, then y, as the request carries them. It reports nothing itself, so the values may
// be used only once the caller's r.finish() has succeeded.
void readPoint(Reader& r, sm2::Scalar& x, sm2::Scalar& y) {
  r.fixed(x);
  r.fixed(y);
}

}  // namespace

// Stores a session key and answers with its id. Returning false means the request could not be
// parsed and nothing was written to w; every refusal after that is a code in the reply, with true.
// The checks run before add, so a refused request leaves no object behind. No stream exists yet:
// cipher answers SAR_NOTINITIALIZEERR until cipherInit has run.
bool TokenService::setSymmKey(Reader& r, Writer& w, CallerId caller) {
  const std::string serial = r.str(kMaxSerial);
  const uint32_t alg = r.u32();
  std::vector<uint8_t> keyBytes = r.bytes(kSymmKeySize);
  if (!r.finish()) return false;
  if (alg != SGD_SM4_ECB && alg != SGD_SM4_CBC) {
    w.u32(SAR_NOTSUPPORTYETERR);
  } else if (keyBytes.size() != kSm4KeyBytes) {
    w.u32(SAR_INVALIDPARAMERR);
  } else if (const uint32_t room = objects_.room(caller); room != SAR_OK) {
    w.u32(room);
  } else if (pluggedKey(serial, w)) {
    // When pluggedKey fails it has already written its code, so there is no else branch. Here
    // keyBytes is exactly kSm4KeyBytes long, which the copy into the fixed array relies on.
    const ObjectId id = objects_.add(ObjectKind::Key, caller, serial);
    objects_.with(id, caller, ObjectKind::Key, SAR_FAIL, [&](TokenObject& o) {
      o.mode = alg == SGD_SM4_CBC ? Sm4Mode::Cbc : Sm4Mode::Ecb;
      std::copy(keyBytes.begin(), keyBytes.end(), o.key.begin());
      return SAR_OK;
    });
    w.u32(SAR_OK);
    writeId(w, id);
  }
  // The object has its own copy by now; this one is wiped on the refused paths too.
  secrets::Wipe(keyBytes.data(), keyBytes.size());
  return true;
}

// Starts an encryption or a decryption on a stored key. The two directions have separate streams,
// so one can be started while the other is halfway. Starting a direction again drops what it had
// in progress, but only once the new stream exists: a refused request keeps the old one.
bool TokenService::cipherInit(Reader& r, Writer& w, CallerId caller) {
  const ObjectId id = readId(r);
  const bool decrypt = r.boolean();
  const std::vector<uint8_t> iv = r.bytes(kMaxIv);
  const uint32_t padding = r.u32();
  if (!r.finish()) return false;
  w.u32(objects_.with(id, caller, ObjectKind::Key, SAR_INVALIDHANDLEERR, [&](TokenObject& o) {
    if (padding != SKF_NO_PADDING && padding != SKF_PKCS5_PADDING) return SAR_INVALIDPARAMERR;
    // Only CBC needs an IV of exactly one block; in ECB mode its length is not checked.
    if (o.mode == Sm4Mode::Cbc && iv.size() != kSm4BlockBytes) return SAR_INVALIDPARAMERR;
    auto stream = Sm4Stream::Start(!decrypt, o.mode, o.key, iv, padding == SKF_PKCS5_PADDING);
    if (!stream) return SAR_FAIL;
    (decrypt ? o.decrypting : o.encrypting) = std::move(stream);
    return SAR_OK;
  }));
  return true;
}

// Runs one step of the direction's stream. Update feeds data, Final closes the stream and ignores
// the data sent along, and the remaining step value does both in one call. After a delivered
// result the stream is kept for Update and dropped otherwise, so the next operation needs a new
// cipherInit.
bool TokenService::cipher(Reader& r, Writer& w, CallerId caller) {
  const ObjectId id = readId(r);
  const bool decrypt = r.boolean();
  const uint8_t step = r.u8();
  std::vector<uint8_t> in = r.bytes(kMaxTokenData);
  const uint32_t room = r.u32();
  const bool sizeOnly = r.boolean();
  if (!r.finish() || step > static_cast<uint8_t>(TokenStep::Final)) return false;
  std::vector<uint8_t> out;
  const uint32_t code =
      objects_.with(id, caller, ObjectKind::Key, SAR_INVALIDHANDLEERR, [&](TokenObject& o) {
        std::unique_ptr<Sm4Stream>& running = decrypt ? o.decrypting : o.encrypting;
        if (!running) return SAR_NOTINITIALIZEERR;
        // The step runs on a copy, so that a buffer too small (or a size query)
        // leaves the operation where it was, for the caller to ask again.
        std::unique_ptr<Sm4Stream> trial = running->Copy();
        if (!trial) return SAR_FAIL;
        Sm4Stream::Result result = Sm4Stream::Result::Ok;
        // Final runs only if Update went well, and appends to the same out, so a one-call
        // operation returns a single result.
        if (step != static_cast<uint8_t>(TokenStep::Final)) result = trial->Update(in, &out);
        if (result == Sm4Stream::Result::Ok && step != static_cast<uint8_t>(TokenStep::Update)) {
          result = trial->Final(&out);
        }
        if (result != Sm4Stream::Result::Ok) {
          running.reset();  // a failed step ends the operation
          return codeOf(result);
        }
        // Both returns leave running untouched. If the step yields 16 bytes and room is 8, the
        // client gets SAR_BUFFER_TOO_SMALL with the length 16, and can send the same step again
        // with a larger buffer.
        if (sizeOnly) return SAR_OK;
        if (out.size() > room) return SAR_BUFFER_TOO_SMALL;
        if (step == static_cast<uint8_t>(TokenStep::Update)) {
          running = std::move(trial);
        } else {
          running.reset();
        }
        return SAR_OK;
      });
  w.u32(code);
  // The length goes out even when the output is withheld; the bytes field is then empty but still
  // present, so the reply keeps one layout.
  if (code == SAR_OK || code == SAR_BUFFER_TOO_SMALL) {
    w.u32(static_cast<uint32_t>(out.size()));
    w.bytes(code == SAR_OK && !sizeOnly ? std::span<const uint8_t>(out)
                                        : std::span<const uint8_t>());
  }
  if (!in.empty()) secrets::Wipe(in.data(), in.size());
  if (!out.empty()) secrets::Wipe(out.data(), out.size());
  return true;
}

// Starts a hash and answers with its id. The point and signer id are read even without withZ,
// because the request always carries them.
bool TokenService::digestInit(Reader& r, Writer& w, CallerId caller) {
  const std::string serial = r.str(kMaxSerial);
  const uint32_t alg = r.u32();
  const bool withZ = r.boolean();
  sm2::Scalar x{};
  sm2::Scalar y{};
  readPoint(r, x, y);
  const std::vector<uint8_t> signerId = r.bytes(kMaxSignerId);
  if (!r.finish()) return false;
  DigestAlgorithm algorithm = DigestAlgorithm::Sm3;
  if (alg == SGD_SHA1) {
    algorithm = DigestAlgorithm::Sha1;
  } else if (alg == SGD_SHA256) {
    algorithm = DigestAlgorithm::Sha256;
  } else if (alg != SGD_SM3) {
    w.u32(SAR_NOTSUPPORTYETERR);
    return true;
  }
  // SM2 signs SM3(Z || message), so Z makes sense only with SM3. It is handed over when the stream
  // starts, ahead of any data from digest.
  if (withZ && alg != SGD_SM3) {
    w.u32(SAR_INVALIDPARAMERR);
    return true;
  }
  if (const uint32_t room = objects_.room(caller); room != SAR_OK) {
    w.u32(room);
    return true;
  }
  if (!pluggedKey(serial, w)) return true;
  sm2::Digest z{};
  if (withZ && !sm2::ZValue(x, y, signerId, &z)) {
    w.u32(SAR_INVALIDPARAMERR);
    return true;
  }
  auto stream = DigestStream::Start(
      algorithm, withZ ? std::span<const uint8_t>(z) : std::span<const uint8_t>());
  if (!stream) {
    w.u32(SAR_FAIL);
    return true;
  }
  // Added last, so a failed Z or stream start does not use up one of the caller's objects.
  const ObjectId id = objects_.add(ObjectKind::Hash, caller, serial);
  objects_.with(id, caller, ObjectKind::Hash, SAR_FAIL, [&](TokenObject& o) {
    o.hash = std::move(stream);
    return SAR_OK;
  });
  w.u32(SAR_OK);
  writeId(w, id);
  return true;
}

// Feeds or finishes a hash, with the same three steps as cipher but no size query: Final consumes
// the stream at once, and a repeated Final gets SAR_NOTINITIALIZEERR. After a plain Update the
// reply carries an empty result.
bool TokenService::digest(Reader& r, Writer& w, CallerId caller) {
  const ObjectId id = readId(r);
  const uint8_t step = r.u8();
  const std::vector<uint8_t> in = r.bytes(kMaxTokenData);
  if (!r.finish() || step > static_cast<uint8_t>(TokenStep::Final)) return false;
  std::vector<uint8_t> out;
  const uint32_t code =
      objects_.with(id, caller, ObjectKind::Hash, SAR_INVALIDHANDLEERR, [&](TokenObject& o) {
        if (!o.hash) return SAR_NOTINITIALIZEERR;
        if (step != static_cast<uint8_t>(TokenStep::Final) && !o.hash->Update(in)) {
          return SAR_HASHERR;
        }
        if (step != static_cast<uint8_t>(TokenStep::Update)) {
          const bool done = o.hash->Final(&out);
          o.hash.reset();  // finished: a new DigestInit starts the next one
          if (!done) return SAR_HASHERR;
        }
        return SAR_OK;
      });
  w.u32(code);
  if (code == SAR_OK) w.bytes(out);
  return true;
}

// Works on the public key in the request alone, so it needs neither a caller nor a plugged key.
// SAR_FAIL covers every reason VerifyDigest may have to say no.
bool TokenService::verify(Reader& r, Writer& w) {
  sm2::Scalar x{};
  sm2::Scalar y{};
  readPoint(r, x, y);
  const std::vector<uint8_t> digest = r.bytes(64);
  sm2::Scalar sigR{};
  sm2::Scalar sigS{};
  r.fixed(sigR);
  r.fixed(sigS);
  if (!r.finish()) return false;
  // A digest of another length that still fits the field, say 20 bytes, is answered with a code
  // rather than treated as a malformed request.
  if (digest.size() != 32) {
    w.u32(SAR_INDATALENERR);
  } else {
    w.u32(sm2::VerifyDigest(x, y, digest, sigR, sigS) ? SAR_OK : SAR_FAIL);
  }
  return true;
}

// Encrypts to the public key in the request, again without a key of the token. Empty input is
// refused before the point is looked at.
bool TokenService::encrypt(Reader& r, Writer& w) {
  sm2::Scalar x{};
  sm2::Scalar y{};
  readPoint(r, x, y);
  std::vector<uint8_t> plain = r.bytes(kMaxEccData);
  if (!r.finish()) return false;
  sm2::Ciphertext c;
  if (plain.empty()) {
    w.u32(SAR_INDATALENERR);
  } else if (!sm2::Encrypt(x, y, plain, &c)) {
    w.u32(SAR_INVALIDPARAMERR);  // the point is not a public key
  } else {
    w.u32(SAR_OK);
    w.bytes(sm2::CipherBlobBytes(c));
  }
  secrets::Wipe(plain.data(), plain.size());
  return true;
}

}  // namespace vkey::daemon
