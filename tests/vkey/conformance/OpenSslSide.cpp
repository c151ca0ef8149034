/*
 * Wraps OpenSSL's SM2, SM3 and SM4 in functions that take and return raw bytes. A small DER reader
 * and writer bridges two forms of the same numbers: fixed 32-byte values at the interface and
 * variable-length INTEGERs in what OpenSSL reads and writes. A key made by Sm2PublicKey or
 * NewSm2Key stays owned by the caller and is lent as a plain pointer to the verify, encrypt and
 * decrypt functions. Those build their own contexts per call, so no context is carried from one
 * call to the next.
 */
#include "OpenSslSide.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>

namespace conformance {

namespace {

// The free function is part of the type, so these pointers need no deleter argument. Sm2Key
// differs: its deleter is a runtime function pointer, which is why EVP_PKEY_free is passed
// wherever one is built, even a null one.
template <typename T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const { Free(p); }
};
using Ctx = std::unique_ptr<EVP_PKEY_CTX, Freer<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, Freer<EVP_MD_CTX, EVP_MD_CTX_free>>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, Freer<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;
using Bignum = std::unique_ptr<BIGNUM, Freer<BIGNUM, BN_free>>;
using Group = std::unique_ptr<EC_GROUP, Freer<EC_GROUP, EC_GROUP_free>>;

// Left-pads with zeros to 32 bytes; a plain BN_bn2bin would drop leading zeros and shift
// everything hashed after the number.
Bytes Fixed32(const BIGNUM* n) {
  Bytes out(32);
  BN_bn2binpad(n, out.data(), 32);
  return out;
}

// One DER element: tag, length (short or long form), contents.
bool ReadElement(std::span<const uint8_t>& in, uint8_t tag, std::span<const uint8_t>* body) {
  if (in.size() < 2 || in[0] != tag) return false;
  size_t length = in[1];
  size_t header = 2;
  // With the high bit set, the low seven bits count the length bytes that follow. A count of 0 is
  // the indefinite form, which DER forbids; more than 2 is refused, which caps contents at 65535
  // bytes.
  if (length & 0x80) {
    const size_t count = length & 0x7F;
    if (count == 0 || count > 2 || in.size() < 2 + count) return false;
    length = 0;
    // Big-endian: 82 01 2C gives 0x01, then 0x012C, so 300 bytes of contents after a 4-byte
    // header.
    for (size_t i = 0; i < count; ++i) length = length << 8 | in[2 + i];
    header += count;
  }
  // The checks above guarantee that in.size() is at least header, so this subtraction cannot wrap.
  // On any failure the input span is left where it was; on success it moves past the element,
  // which lets calls be chained.
  if (in.size() - header < length) return false;
  *body = in.subspan(header, length);
  in = in.subspan(header + length);
  return true;
}

// Appends one element using the shortest length form, as DER requires: 100 bytes give 64, 200 give
// 81 C8, 300 give 82 01 2C. The body may hold at most 65535 bytes, because two length bytes are
// the most written here.
void WriteElement(Bytes& out, uint8_t tag, std::span<const uint8_t> body) {
  out.push_back(tag);
  if (body.size() < 0x80) {
    out.push_back(static_cast<uint8_t>(body.size()));
  } else if (body.size() < 0x100) {
    out.push_back(0x81);
    out.push_back(static_cast<uint8_t>(body.size()));
  } else {
    out.push_back(0x82);
    out.push_back(static_cast<uint8_t>(body.size() >> 8));
    out.push_back(static_cast<uint8_t>(body.size()));
  }
  out.insert(out.end(), body.begin(), body.end());
}

// A positive INTEGER's contents from 32 big-endian bytes.
Bytes IntegerBody(std::span<const uint8_t> value) {
  // Needs at least one byte of input. Leading zeros go unless the next byte has its high bit set,
  // since that zero keeps the number positive: 00 00 7F becomes 7F, 00 80 stays, and a bare 80
  // gains a zero below. The value zero keeps one byte.
  Bytes v(value.begin(), value.end());
  while (v.size() > 1 && v[0] == 0 && !(v[1] & 0x80)) v.erase(v.begin());
  if (v[0] & 0x80) v.insert(v.begin(), 0);
  return v;
}

// Reverses IntegerBody: strips the sign byte and any other leading zeros, then pads back to 32. A
// 33-byte body starting with 00 fits; a zero value becomes 32 zero bytes.
bool IntegerTo32(std::span<const uint8_t> body, Bytes* out) {
  while (!body.empty() && body[0] == 0) body = body.subspan(1);
  if (body.size() > 32) return false;
  out->assign(32 - body.size(), 0);
  out->insert(out->end(), body.begin(), body.end());
  return true;
}

}  // namespace

Sm2Key Sm2PublicKey(std::span<const uint8_t> x, std::span<const uint8_t> y) {
  Sm2Key none(nullptr, EVP_PKEY_free);
  if (x.size() != 32 || y.size() != 32) return none;
  // 0x04 marks an uncompressed point, so the encoding is 1 + 32 + 32 = 65 bytes. The builder
  // refers to this buffer until OSSL_PARAM_BLD_to_param copies it, so it must live at least that
  // long.
  Bytes point{0x04};
  point.insert(point.end(), x.begin(), x.end());
  point.insert(point.end(), y.begin(), y.end());
  OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
  OSSL_PARAM_BLD_push_utf8_string(build, OSSL_PKEY_PARAM_GROUP_NAME, "SM2", 0);
  OSSL_PARAM_BLD_push_octet_string(build, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size());
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build);
  OSSL_PARAM_BLD_free(build);
  Ctx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "SM2", nullptr));
  EVP_PKEY* key = nullptr;
  const bool ok = ctx && params && EVP_PKEY_fromdata_init(ctx.get()) > 0 &&
                  EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params) > 0;
  // Released only after EVP_PKEY_fromdata has read it, and on the failure path too.
  OSSL_PARAM_free(params);
  return ok ? Sm2Key(key, EVP_PKEY_free) : std::move(none);
}

Sm2Key NewSm2Key(Bytes* x, Bytes* y) {
  Sm2Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "SM2"), EVP_PKEY_free);
  uint8_t point[65];
  size_t length = 0;
  // The length must be exactly 65, because a compressed point would not hold Y and the fixed
  // slices below would be wrong. *x and *y stay untouched on failure.
  if (!key ||
      EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point,
                                      &length) <= 0 ||
      length != 65) {
    return Sm2Key(nullptr, EVP_PKEY_free);
  }
  x->assign(point + 1, point + 33);
  y->assign(point + 33, point + 65);
  return key;
}

Bytes Sm3(std::span<const uint8_t> data) {
  Bytes out(32);
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), out.data(), &length, EVP_sm3(), nullptr);
  out.resize(length);
  return out;
}

Bytes Sm2Z(std::span<const uint8_t> id, std::span<const uint8_t> x, std::span<const uint8_t> y) {
  Group group(EC_GROUP_new_by_curve_name(NID_sm2));
  Bignum p(BN_new()), a(BN_new()), b(BN_new()), gx(BN_new()), gy(BN_new());
  if (!group || !EC_GROUP_get_curve(group.get(), p.get(), a.get(), b.get(), nullptr) ||
      !EC_POINT_get_affine_coordinates(group.get(), EC_GROUP_get0_generator(group.get()), gx.get(),
                                       gy.get(), nullptr)) {
    return {};
  }
  // The ID length is hashed in bits as two big-endian bytes: a 16-byte ID gives 128, so 00 80.
  // That field can describe IDs of up to 8191 bytes.
  const size_t bits = id.size() * 8;
  Bytes input{static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
  input.insert(input.end(), id.begin(), id.end());
  // The order is fixed by the definition of Z; p is fetched with the curve but is not hashed.
  for (const BIGNUM* n : {a.get(), b.get(), gx.get(), gy.get()}) {
    const Bytes field = Fixed32(n);
    input.insert(input.end(), field.begin(), field.end());
  }
  input.insert(input.end(), x.begin(), x.end());
  input.insert(input.end(), y.begin(), y.end());
  return Sm3(input);
}

bool Sm2VerifyMessage(EVP_PKEY* key, std::span<const uint8_t> message, std::span<const uint8_t> id,
                      std::span<const uint8_t> r, std::span<const uint8_t> s) {
  // OpenSSL takes the signature as a DER SEQUENCE of two INTEGERs. When r and s both start with a
  // high bit, each element takes 35 bytes, so the body is 70 and the whole signature 72.
  Bytes body;
  const Bytes rBody = IntegerBody(r);
  const Bytes sBody = IntegerBody(s);
  WriteElement(body, 0x02, rBody);
  WriteElement(body, 0x02, sBody);
  Bytes der;
  WriteElement(der, 0x30, body);
  MdCtx md(EVP_MD_CTX_new());
  EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new(key, nullptr);
  if (!md || !pctx || EVP_PKEY_CTX_set1_id(pctx, id.data(), static_cast<int>(id.size())) <= 0) {
    EVP_PKEY_CTX_free(pctx);
    return false;
  }
  // Attached before EVP_DigestVerifyInit so that the digest starts with the signer ID already set;
  // that ID goes into the Z value hashed ahead of the message.
  EVP_MD_CTX_set_pkey_ctx(md.get(), pctx);  // md does not own it: freed below
  const bool ok =
      EVP_DigestVerifyInit(md.get(), nullptr, EVP_sm3(), nullptr, key) > 0 &&
      EVP_DigestVerify(md.get(), der.data(), der.size(), message.data(), message.size()) == 1;
  // The digest context still points at pctx, so it goes first.
  md.reset();
  EVP_PKEY_CTX_free(pctx);
  return ok;
}

Bytes Sm2Encrypt(EVP_PKEY* key, std::span<const uint8_t> plain) {
  Ctx ctx(EVP_PKEY_CTX_new(key, nullptr));
  size_t length = 0;
  // The call with a null output only asks for a buffer size. That is an upper bound, as the DER
  // INTEGERs vary in length, so the result is trimmed to the real length afterwards.
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) <= 0 ||
      EVP_PKEY_encrypt(ctx.get(), nullptr, &length, plain.data(), plain.size()) <= 0) {
    return {};
  }
  Bytes out(length);
  if (EVP_PKEY_encrypt(ctx.get(), out.data(), &length, plain.data(), plain.size()) <= 0) return {};
  out.resize(length);
  return out;
}

Bytes Sm2Decrypt(EVP_PKEY* key, std::span<const uint8_t> der) {
  Ctx ctx(EVP_PKEY_CTX_new(key, nullptr));
  size_t length = 0;
  if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0 ||
      EVP_PKEY_decrypt(ctx.get(), nullptr, &length, der.data(), der.size()) <= 0) {
    return {};
  }
  // Sized from the same kind of query as in Sm2Encrypt; the second call reports the true plaintext
  // length.
  Bytes out(length);
  if (EVP_PKEY_decrypt(ctx.get(), out.data(), &length, der.data(), der.size()) <= 0) return {};
  out.resize(length);
  return out;
}

bool ParseSm2Der(std::span<const uint8_t> der, Sm2Cipher* out) {
  std::span<const uint8_t> sequence, x, y, hash, cipher;
  // Bytes after the SEQUENCE are refused here, and bytes after the fourth element below.
  if (!ReadElement(der, 0x30, &sequence) || !der.empty()) return false;
  if (!ReadElement(sequence, 0x02, &x) || !ReadElement(sequence, 0x02, &y) ||
      !ReadElement(sequence, 0x04, &hash) || !ReadElement(sequence, 0x04, &cipher) ||
      !sequence.empty() || hash.size() != 32) {
    return false;
  }
  out->hash.assign(hash.begin(), hash.end());
  out->cipher.assign(cipher.begin(), cipher.end());
  // Hash and cipher are already stored by now, so *out may be partly filled when this returns
  // false.
  return IntegerTo32(x, &out->x) && IntegerTo32(y, &out->y);
}

// Inverse of ParseSm2Der; x and y must not be empty, as IntegerBody reads their first byte.
Bytes Sm2Der(const Sm2Cipher& parts) {
  Bytes body;
  WriteElement(body, 0x02, IntegerBody(parts.x));
  WriteElement(body, 0x02, IntegerBody(parts.y));
  WriteElement(body, 0x04, parts.hash);
  WriteElement(body, 0x04, parts.cipher);
  Bytes der;
  WriteElement(der, 0x30, body);
  return der;
}

Bytes Sm4(bool encrypt, bool cbc, std::span<const uint8_t> key, std::span<const uint8_t> iv,
          bool padding, std::span<const uint8_t> data) {
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  // One spare block leaves room for padding: 16 bytes encrypted with padding come out as 32.
  // Without padding, data that is not a multiple of 16 fails in the final step and gives an empty
  // result.
  Bytes out(data.size() + 16);
  int n = 0, last = 0;
  if (!ctx ||
      EVP_CipherInit_ex(ctx.get(), cbc ? EVP_sm4_cbc() : EVP_sm4_ecb(), nullptr, key.data(),
                        cbc ? iv.data() : nullptr, encrypt ? 1 : 0) <= 0 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), padding ? 1 : 0) <= 0 ||
      EVP_CipherUpdate(ctx.get(), out.data(), &n, data.data(), static_cast<int>(data.size())) <=
          0 ||
      EVP_CipherFinal_ex(ctx.get(), out.data() + n, &last) <= 0) {
    return {};
  }
  out.resize(static_cast<size_t>(n + last));
  return out;
}

Bytes RandomBytes(size_t n) {
  Bytes out(n);
  RAND_bytes(out.data(), static_cast<int>(n));
  return out;
}

}  // namespace conformance
