#include "vkey/client/TokenClient.h"

namespace vkey::client {

using proto::Op;
using proto::Reader;
using proto::readId;
using proto::TokenStep;
using proto::writeId;
using proto::Writer;

template <typename ReadBody>
uint32_t TokenClient::run(Op op, Writer& w, ReadBody read) {
  // Requests may carry PINs and keys, answers decrypted data: both live in buffers that
  // are zeroed when freed.
  proto::WipedBytes payload = w.take();
  Reply reply = client_.call(op, payload);
  uint32_t code = kNoDaemon;
  if (reply.delivered) {
    code = reply.code;
    if (!reply.body.empty()) {
      Reader r(reply.body);
      read(r, reply.code);
      if (!r.finish()) code = kNoDaemon;
    }
  }
  return code;
}

uint32_t TokenClient::run(Op op, Writer& w) {
  return run(op, w, [](Reader&, uint32_t) {});
}

uint32_t TokenClient::login(std::string_view serial, std::string_view pin, uint32_t& remaining,
                            ObjectId& login) {
  Writer w;
  w.str(serial);
  w.str(pin);
  login = 0;
  return run(Op::TokenLogin, w, [&](Reader& r, uint32_t) {
    remaining = r.u32();
    login = readId(r);
  });
}

uint32_t TokenClient::matchLogin(std::string_view serial, uint32_t& matchedId, ObjectId& login) {
  Writer w;
  w.str(serial);
  login = 0;
  return run(Op::TokenMatchLogin, w, [&](Reader& r, uint32_t) {
    matchedId = r.u32();
    login = readId(r);
  });
}

uint32_t TokenClient::release(ObjectId id) {
  Writer w;
  writeId(w, id);
  return run(Op::TokenRelease, w);
}

uint32_t TokenClient::sign(ObjectId login, std::span<const uint8_t> digest, Signature& signature) {
  Writer w;
  writeId(w, login);
  w.bytes(digest);
  return run(Op::TokenSign, w, [&](Reader& r, uint32_t) { r.fixed(signature); });
}

uint32_t TokenClient::importSessionKey(ObjectId login, uint32_t alg, std::span<const uint8_t> blob,
                                       ObjectId& key) {
  Writer w;
  writeId(w, login);
  w.u32(alg);
  w.bytes(blob);
  return run(Op::TokenImportSessionKey, w, [&](Reader& r, uint32_t) { key = readId(r); });
}

uint32_t TokenClient::containerType(std::string_view serial, uint32_t& type) {
  Writer w;
  w.str(serial);
  return run(Op::TokenContainerType, w, [&](Reader& r, uint32_t) { type = r.u32(); });
}

uint32_t TokenClient::setSymmKey(std::string_view serial, uint32_t alg,
                                 std::span<const uint8_t> keyBytes, ObjectId& key) {
  Writer w;
  w.str(serial);
  w.u32(alg);
  w.bytes(keyBytes);
  return run(Op::TokenSetSymmKey, w, [&](Reader& r, uint32_t) { key = readId(r); });
}

uint32_t TokenClient::cipherInit(ObjectId key, bool decrypt, std::span<const uint8_t> iv,
                                 uint32_t padding) {
  Writer w;
  writeId(w, key);
  w.boolean(decrypt);
  w.bytes(iv);
  w.u32(padding);
  return run(Op::TokenCipherInit, w);
}

uint32_t TokenClient::cipher(ObjectId key, bool decrypt, TokenStep step,
                             std::span<const uint8_t> in, uint32_t room, bool sizeOnly,
                             uint32_t& outLen, std::vector<uint8_t>& out) {
  Writer w;
  writeId(w, key);
  w.boolean(decrypt);
  w.u8(static_cast<uint8_t>(step));
  w.bytes(in);
  w.u32(room);
  w.boolean(sizeOnly);
  return run(Op::TokenCipher, w, [&](Reader& r, uint32_t) {
    outLen = r.u32();
    out = r.bytes(proto::kMaxTokenData + 16);
  });
}

uint32_t TokenClient::digestInit(std::string_view serial, uint32_t alg, bool withZ,
                                 const PublicKey& signer, std::span<const uint8_t> signerId,
                                 ObjectId& hash) {
  Writer w;
  w.str(serial);
  w.u32(alg);
  w.boolean(withZ);
  w.fixed(signer);
  w.bytes(signerId);
  return run(Op::TokenDigestInit, w, [&](Reader& r, uint32_t) { hash = readId(r); });
}

uint32_t TokenClient::digest(ObjectId hash, TokenStep step, std::span<const uint8_t> in,
                             std::vector<uint8_t>& out) {
  Writer w;
  writeId(w, hash);
  w.u8(static_cast<uint8_t>(step));
  w.bytes(in);
  return run(Op::TokenDigest, w, [&](Reader& r, uint32_t) { out = r.bytes(64); });
}

uint32_t TokenClient::verify(const PublicKey& key, std::span<const uint8_t> digest,
                             const Signature& signature) {
  Writer w;
  w.fixed(key);
  w.bytes(digest);
  w.fixed(signature);
  return run(Op::TokenVerify, w);
}

uint32_t TokenClient::encrypt(const PublicKey& key, std::span<const uint8_t> plain,
                              std::vector<uint8_t>& blob) {
  Writer w;
  w.fixed(key);
  w.bytes(plain);
  return run(Op::TokenEncrypt, w, [&](Reader& r, uint32_t) { blob = r.bytes(proto::kMaxEccBlob); });
}

uint32_t TokenClient::openDevice(std::string_view serial, ObjectId& device) {
  Writer w;
  w.str(serial);
  return run(Op::TokenOpenDevice, w, [&](Reader& r, uint32_t) { device = readId(r); });
}

uint32_t TokenClient::random(ObjectId device, uint32_t length, std::vector<uint8_t>& out) {
  Writer w;
  writeId(w, device);
  w.u32(length);
  return run(Op::TokenRandom, w, [&](Reader& r, uint32_t) { out = r.bytes(proto::kMaxRandom); });
}

uint32_t TokenClient::devAuth(ObjectId device, std::span<const uint8_t> cryptogram) {
  Writer w;
  writeId(w, device);
  w.bytes(cryptogram);
  return run(Op::TokenDevAuth, w);
}

uint32_t TokenClient::changeDevAuthKey(ObjectId device, std::span<const uint8_t> keyBytes) {
  Writer w;
  writeId(w, device);
  w.bytes(keyBytes);
  return run(Op::TokenChangeDevAuthKey, w);
}

uint32_t TokenClient::lock(ObjectId device, uint32_t waitMs) {
  Writer w;
  writeId(w, device);
  w.u32(waitMs);
  return run(Op::TokenLock, w);
}

uint32_t TokenClient::unlock(ObjectId device) {
  Writer w;
  writeId(w, device);
  return run(Op::TokenUnlock, w);
}

uint32_t TokenClient::devInfo(std::string_view serial, std::string& label, uint32_t& total,
                              uint32_t& free) {
  Writer w;
  w.str(serial);
  return run(Op::TokenDevInfo, w, [&](Reader& r, uint32_t) {
    label = r.str(proto::kMaxLabel);
    total = r.u32();
    free = r.u32();
  });
}

uint32_t TokenClient::setLabel(std::string_view serial, std::string_view label, ObjectId login) {
  Writer w;
  w.str(serial);
  w.str(label);
  writeId(w, login);
  return run(Op::TokenSetLabel, w);
}

}  // namespace vkey::client
