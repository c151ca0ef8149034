#include "vkey/core/Sm2Token.h"

#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <cstring>
#include <memory>

#include "common/Crypto/OpenSslOwners.h"
#include "common/Secrets/Wipe.h"

namespace vkey::sm2 {

namespace {

using ossl::Asn1Int;
using ossl::Asn1Octets;
using ossl::Bn;
using ossl::BnCtx;
using ossl::Group;
using ossl::ParamBld;
using ossl::Params;
using ossl::Pkey;
using ossl::PkeyCtx;
using ossl::Point;
using ossl::Sig;

constexpr size_t kField = 64;  // a coordinate's field in the blobs

// An SM2 key from its public point and, for a private key, d.
Pkey MakeKey(const Scalar& x, const Scalar& y, const Scalar* d) {
  std::array<uint8_t, 65> point{};
  point[0] = 0x04;
  std::memcpy(point.data() + 1, x.data(), 32);
  std::memcpy(point.data() + 33, y.data(), 32);
  ParamBld bld(OSSL_PARAM_BLD_new());
  if (!bld) return nullptr;
  Bn priv;
  if (d) priv.reset(BN_bin2bn(d->data(), static_cast<int>(d->size()), nullptr));
  if (!OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, "SM2", 0) ||
      !OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(),
                                        point.size()) ||
      (d && (!priv || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_PRIV_KEY, priv.get())))) {
    return nullptr;
  }
  Params params(OSSL_PARAM_BLD_to_param(bld.get()));
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "SM2", nullptr));
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1) return nullptr;
  EVP_PKEY* key = nullptr;
  if (EVP_PKEY_fromdata(ctx.get(), &key, d ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY,
                        params.get()) != 1) {
    return nullptr;
  }
  return Pkey(key);
}

bool IsZero(std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) {
    if (b != 0) return false;
  }
  return true;
}

bool BnToScalar(const BIGNUM* bn, Scalar* out) {
  return !BN_is_negative(bn) && BN_bn2binpad(bn, out->data(), static_cast<int>(out->size())) == 32;
}

// Appends the DER of one ASN.1 object written by an i2d function.
template <typename T, typename I2d>
bool AppendDer(const T* object, I2d i2d, std::vector<uint8_t>* out) {
  const int len = i2d(object, nullptr);
  if (len <= 0) return false;
  const size_t start = out->size();
  out->resize(start + static_cast<size_t>(len));
  unsigned char* p = out->data() + start;
  return i2d(object, &p) == len;
}

bool AppendInteger(const Scalar& v, std::vector<uint8_t>* out) {
  Bn bn(BN_bin2bn(v.data(), static_cast<int>(v.size()), nullptr));
  if (!bn) return false;
  Asn1Int i(BN_to_ASN1_INTEGER(bn.get(), nullptr));
  return i && AppendDer(i.get(), i2d_ASN1_INTEGER, out);
}

bool AppendOctets(std::span<const uint8_t> v, std::vector<uint8_t>* out) {
  Asn1Octets o(ASN1_OCTET_STRING_new());
  return o && ASN1_OCTET_STRING_set(o.get(), v.data(), static_cast<int>(v.size())) == 1 &&
         AppendDer(o.get(), i2d_ASN1_OCTET_STRING, out);
}

}  // namespace

std::optional<Ciphertext> ParseCipherBlob(std::span<const uint8_t> blob, size_t maxCipher) {
  if (blob.size() < kCipherBlobHeader) return std::nullopt;
  uint32_t cipherLen = 0;
  std::memcpy(&cipherLen, blob.data() + 160, sizeof cipherLen);
  if (cipherLen == 0 || cipherLen > maxCipher || cipherLen > blob.size() - kCipherBlobHeader) {
    return std::nullopt;
  }
  if (!IsZero(blob.subspan(0, 32)) || !IsZero(blob.subspan(kField, 32))) return std::nullopt;
  Ciphertext c;
  std::memcpy(c.x.data(), blob.data() + 32, 32);
  std::memcpy(c.y.data(), blob.data() + kField + 32, 32);
  std::memcpy(c.hash.data(), blob.data() + 2 * kField, 32);
  c.cipher.assign(blob.begin() + kCipherBlobHeader, blob.begin() + kCipherBlobHeader + cipherLen);
  return c;
}

std::vector<uint8_t> CipherBlobBytes(const Ciphertext& c) {
  std::vector<uint8_t> out(kCipherBlobHeader + c.cipher.size(), 0);
  std::memcpy(out.data() + 32, c.x.data(), 32);
  std::memcpy(out.data() + kField + 32, c.y.data(), 32);
  std::memcpy(out.data() + 2 * kField, c.hash.data(), 32);
  const uint32_t len = static_cast<uint32_t>(c.cipher.size());
  std::memcpy(out.data() + 160, &len, sizeof len);
  if (!c.cipher.empty()) std::memcpy(out.data() + kCipherBlobHeader, c.cipher.data(), len);
  return out;
}

std::vector<uint8_t> ToDer(const Ciphertext& c) {
  std::vector<uint8_t> body;
  if (!AppendInteger(c.x, &body) || !AppendInteger(c.y, &body) || !AppendOctets(c.hash, &body) ||
      !AppendOctets(c.cipher, &body)) {
    return {};
  }
  const int total = ASN1_object_size(1, static_cast<int>(body.size()), V_ASN1_SEQUENCE);
  if (total <= 0) return {};
  std::vector<uint8_t> out(static_cast<size_t>(total));
  unsigned char* p = out.data();
  ASN1_put_object(&p, 1, static_cast<int>(body.size()), V_ASN1_SEQUENCE, V_ASN1_UNIVERSAL);
  std::memcpy(p, body.data(), body.size());
  return out;
}

std::optional<Ciphertext> FromDer(std::span<const uint8_t> der) {
  const unsigned char* p = der.data();
  long len = 0;
  int tag = 0;
  int cls = 0;
  const int flags = ASN1_get_object(&p, &len, &tag, &cls, static_cast<long>(der.size()));
  if ((flags & 0x80) || !(flags & V_ASN1_CONSTRUCTED) || tag != V_ASN1_SEQUENCE ||
      cls != V_ASN1_UNIVERSAL) {
    return std::nullopt;
  }
  const unsigned char* end = p + len;
  if (end != der.data() + der.size()) return std::nullopt;
  Ciphertext c;
  for (Scalar* coordinate : {&c.x, &c.y}) {
    Asn1Int i(d2i_ASN1_INTEGER(nullptr, &p, end - p));
    if (!i) return std::nullopt;
    Bn bn(ASN1_INTEGER_to_BN(i.get(), nullptr));
    if (!bn || !BnToScalar(bn.get(), coordinate)) return std::nullopt;
  }
  Asn1Octets hash(d2i_ASN1_OCTET_STRING(nullptr, &p, end - p));
  if (!hash || ASN1_STRING_length(hash.get()) != 32) return std::nullopt;
  std::memcpy(c.hash.data(), ASN1_STRING_get0_data(hash.get()), 32);
  Asn1Octets cipher(d2i_ASN1_OCTET_STRING(nullptr, &p, end - p));
  if (!cipher || p != end) return std::nullopt;
  const uint8_t* data = ASN1_STRING_get0_data(cipher.get());
  c.cipher.assign(data, data + ASN1_STRING_length(cipher.get()));
  return c;
}

bool Decrypt(const Scalar& d, const Scalar& x, const Scalar& y, const Ciphertext& c,
             std::vector<uint8_t>* plain) {
  Pkey key = MakeKey(x, y, &d);
  const std::vector<uint8_t> der = ToDer(c);
  if (!key || der.empty()) return false;
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  size_t outLen = 0;
  if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
      EVP_PKEY_decrypt(ctx.get(), nullptr, &outLen, der.data(), der.size()) != 1) {
    return false;
  }
  plain->assign(outLen, 0);
  if (EVP_PKEY_decrypt(ctx.get(), plain->data(), &outLen, der.data(), der.size()) != 1) {
    secrets::Wipe(plain->data(), plain->size());
    plain->clear();
    return false;
  }
  plain->resize(outLen);
  return true;
}

bool Encrypt(const Scalar& x, const Scalar& y, std::span<const uint8_t> plain, Ciphertext* out) {
  Pkey key = MakeKey(x, y, nullptr);
  if (!key || plain.empty()) return false;
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  size_t outLen = 0;
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
      EVP_PKEY_encrypt(ctx.get(), nullptr, &outLen, plain.data(), plain.size()) != 1) {
    return false;
  }
  std::vector<uint8_t> der(outLen);
  if (EVP_PKEY_encrypt(ctx.get(), der.data(), &outLen, plain.data(), plain.size()) != 1) {
    return false;
  }
  der.resize(outLen);
  std::optional<Ciphertext> c = FromDer(der);
  if (!c) return false;
  *out = std::move(*c);
  return true;
}

bool SignDigest(const Scalar& d, const Scalar& x, const Scalar& y, std::span<const uint8_t> digest,
                Scalar* r, Scalar* s) {
  if (digest.size() != 32) return false;
  Pkey key = MakeKey(x, y, &d);
  if (!key) return false;
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  size_t sigLen = 0;
  if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 ||
      EVP_PKEY_sign(ctx.get(), nullptr, &sigLen, digest.data(), digest.size()) != 1) {
    return false;
  }
  std::vector<uint8_t> der(sigLen);
  if (EVP_PKEY_sign(ctx.get(), der.data(), &sigLen, digest.data(), digest.size()) != 1) {
    return false;
  }
  const unsigned char* p = der.data();
  Sig sig(d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(sigLen)));
  return sig && BnToScalar(ECDSA_SIG_get0_r(sig.get()), r) &&
         BnToScalar(ECDSA_SIG_get0_s(sig.get()), s);
}

bool VerifyDigest(const Scalar& x, const Scalar& y, std::span<const uint8_t> digest,
                  const Scalar& r, const Scalar& s) {
  if (digest.size() != 32) return false;
  Pkey key = MakeKey(x, y, nullptr);
  Sig sig(ECDSA_SIG_new());
  BIGNUM* br = BN_bin2bn(r.data(), static_cast<int>(r.size()), nullptr);
  BIGNUM* bs = BN_bin2bn(s.data(), static_cast<int>(s.size()), nullptr);
  if (!key || !sig || !br || !bs || ECDSA_SIG_set0(sig.get(), br, bs) != 1) {
    BN_free(br);
    BN_free(bs);
    return false;
  }
  std::vector<uint8_t> der;
  if (!AppendDer(sig.get(), i2d_ECDSA_SIG, &der)) return false;
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  return ctx && EVP_PKEY_verify_init(ctx.get()) == 1 &&
         EVP_PKEY_verify(ctx.get(), der.data(), der.size(), digest.data(), digest.size()) == 1;
}

bool ZValue(const Scalar& x, const Scalar& y, std::span<const uint8_t> id, Digest* z) {
  if (id.size() >= 8192) return false;
  Group group(EC_GROUP_new_by_curve_name(NID_sm2));
  BnCtx bnCtx(BN_CTX_new());
  Bn p(BN_new());
  Bn a(BN_new());
  Bn b(BN_new());
  Bn gx(BN_new());
  Bn gy(BN_new());
  if (!group || !bnCtx || !p || !a || !b || !gx || !gy ||
      !EC_GROUP_get_curve(group.get(), p.get(), a.get(), b.get(), bnCtx.get()) ||
      !EC_POINT_get_affine_coordinates(group.get(), EC_GROUP_get0_generator(group.get()), gx.get(),
                                       gy.get(), bnCtx.get())) {
    return false;
  }
  std::vector<uint8_t> input;
  const uint16_t entl = static_cast<uint16_t>(id.size() * 8);
  input.push_back(static_cast<uint8_t>(entl >> 8));
  input.push_back(static_cast<uint8_t>(entl & 0xFF));
  input.insert(input.end(), id.begin(), id.end());
  for (const BIGNUM* bn : {a.get(), b.get(), gx.get(), gy.get()}) {
    Scalar bytes{};
    if (!BnToScalar(bn, &bytes)) return false;
    input.insert(input.end(), bytes.begin(), bytes.end());
  }
  input.insert(input.end(), x.begin(), x.end());
  input.insert(input.end(), y.begin(), y.end());
  unsigned int len = 0;
  return EVP_Digest(input.data(), input.size(), z->data(), &len, EVP_sm3(), nullptr) == 1 &&
         len == z->size();
}

}  // namespace vkey::sm2
