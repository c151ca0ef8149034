#include "TokenCrypto.h"

#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>

#include "vkey/core/Sm2Token.h"

namespace vkey::test {

namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct CtxFree {
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
struct BioFree {
  void operator()(BIO* p) const { BIO_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Ctx = std::unique_ptr<EVP_PKEY_CTX, CtxFree>;

Pkey fromBlob(const ECCPUBLICKEYBLOB& key) {
  uint8_t point[65] = {0x04};
  std::memcpy(point + 1, key.XCoordinate + 32, 32);
  std::memcpy(point + 33, key.YCoordinate + 32, 32);
  OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
  OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, "SM2", 0);
  OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point);
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
  Ctx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "SM2", nullptr));
  EVP_PKEY* out = nullptr;
  EVP_PKEY_fromdata_init(ctx.get());
  EVP_PKEY_fromdata(ctx.get(), &out, EVP_PKEY_PUBLIC_KEY, params);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(bld);
  return Pkey(out);
}

std::string bioText(BIO* bio) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(n));
}

}  // namespace

std::vector<uint8_t> wrapForKey(const ECCPUBLICKEYBLOB& key, std::span<const uint8_t> plain) {
  Pkey pkey = fromBlob(key);
  Ctx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey.get(), nullptr));
  size_t len = 0;
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
      EVP_PKEY_encrypt(ctx.get(), nullptr, &len, plain.data(), plain.size()) != 1) {
    return {};
  }
  std::vector<uint8_t> der(len);
  if (EVP_PKEY_encrypt(ctx.get(), der.data(), &len, plain.data(), plain.size()) != 1) return {};
  der.resize(len);
  const auto c = sm2::FromDer(der);
  if (!c) return {};
  // Laid out by the structure's own fields.
  std::vector<uint8_t> out(offsetof(ECCCIPHERBLOB, Cipher) + c->cipher.size());
  auto* blob = reinterpret_cast<ECCCIPHERBLOB*>(out.data());
  std::memcpy(blob->XCoordinate + 32, c->x.data(), 32);
  std::memcpy(blob->YCoordinate + 32, c->y.data(), 32);
  std::memcpy(blob->HASH, c->hash.data(), 32);
  blob->CipherLen = static_cast<ULONG>(c->cipher.size());
  std::memcpy(out.data() + offsetof(ECCCIPHERBLOB, Cipher), c->cipher.data(), c->cipher.size());
  return out;
}

std::vector<uint8_t> unwrapWithPem(const std::string& privatePem, const ECCCIPHERBLOB& blob) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(privatePem.data(), -1));
  Pkey pkey(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  sm2::Ciphertext c;
  std::memcpy(c.x.data(), blob.XCoordinate + 32, 32);
  std::memcpy(c.y.data(), blob.YCoordinate + 32, 32);
  std::memcpy(c.hash.data(), blob.HASH, 32);
  c.cipher.assign(blob.Cipher, blob.Cipher + blob.CipherLen);
  const std::vector<uint8_t> der = sm2::ToDer(c);
  Ctx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey.get(), nullptr));
  size_t len = 0;
  if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
      EVP_PKEY_decrypt(ctx.get(), nullptr, &len, der.data(), der.size()) != 1) {
    return {};
  }
  std::vector<uint8_t> out(len);
  if (EVP_PKEY_decrypt(ctx.get(), out.data(), &len, der.data(), der.size()) != 1) return {};
  out.resize(len);
  return out;
}

std::string newSm2Key(ECCPUBLICKEYBLOB& publicBlob) {
  Pkey pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "SM2"));
  uint8_t point[65] = {};
  size_t len = 0;
  EVP_PKEY_get_octet_string_param(pkey.get(), OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point, &len);
  std::memset(&publicBlob, 0, sizeof publicBlob);
  publicBlob.BitLen = 256;
  std::memcpy(publicBlob.XCoordinate + 32, point + 1, 32);
  std::memcpy(publicBlob.YCoordinate + 32, point + 33, 32);
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(bio.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr);
  return bioText(bio.get());
}

std::string publicPem(const ECCPUBLICKEYBLOB& key) {
  Pkey pkey = fromBlob(key);
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PUBKEY(bio.get(), pkey.get());
  return bioText(bio.get());
}

std::vector<uint8_t> sm4(bool encrypt, bool cbc, std::span<const uint8_t> key,
                         std::span<const uint8_t> iv, bool padding, std::span<const uint8_t> data) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  std::vector<uint8_t> out(data.size() + 16);
  int n = 0;
  int total = 0;
  EVP_CipherInit_ex(ctx, cbc ? EVP_sm4_cbc() : EVP_sm4_ecb(), nullptr, key.data(),
                    cbc ? iv.data() : nullptr, encrypt ? 1 : 0);
  EVP_CIPHER_CTX_set_padding(ctx, padding ? 1 : 0);
  EVP_CipherUpdate(ctx, out.data(), &n, data.data(), static_cast<int>(data.size()));
  total = n;
  EVP_CipherFinal_ex(ctx, out.data() + total, &n);
  total += n;
  EVP_CIPHER_CTX_free(ctx);
  out.resize(static_cast<size_t>(total));
  return out;
}

std::vector<uint8_t> randomBytes(size_t n) {
  std::vector<uint8_t> out(n);
  RAND_bytes(out.data(), static_cast<int>(n));
  return out;
}

}  // namespace vkey::test
