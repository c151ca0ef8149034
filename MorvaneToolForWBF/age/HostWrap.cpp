#include "MorvaneToolForWBF/age/HostWrap.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <string.h>

#include <memory>

#include "MorvaneToolForWBF/age/Base64.h"

namespace agep {

namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// A 16-byte key wiped when it goes.
struct WipedKey {
  uint8_t bytes[16] = {};
  ~WipedKey() { explicit_bzero(bytes, sizeof bytes); }
};

PkeyPtr ImportPublicKey(const core::CompressedPoint& point) {
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "SM2", nullptr));
  if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0) return nullptr;
  char group[] = "SM2";
  core::CompressedPoint copy = point;
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
      OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, copy.data(), copy.size()),
      OSSL_PARAM_construct_end()};
  EVP_PKEY* raw = nullptr;
  if (EVP_PKEY_fromdata(ctx.get(), &raw, EVP_PKEY_PUBLIC_KEY, params) <= 0) return nullptr;
  PkeyPtr key(raw);
  PkeyCtxPtr check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!check || EVP_PKEY_public_check(check.get()) <= 0) return nullptr;
  return key;
}

bool Sm4EncryptBlock(const uint8_t key[16], const uint8_t in[16], uint8_t out[16]) {
  CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  int written = 0;
  int last = 0;
  return ctx && EVP_EncryptInit_ex(ctx.get(), EVP_sm4_ecb(), nullptr, key, nullptr) > 0 &&
         EVP_CIPHER_CTX_set_padding(ctx.get(), 0) > 0 &&
         EVP_EncryptUpdate(ctx.get(), out, &written, in, 16) > 0 && written == 16 &&
         EVP_EncryptFinal_ex(ctx.get(), out + written, &last) > 0 && last == 0;
}

}  // namespace

bool IsSm2Point(const core::CompressedPoint& point) {
  return ImportPublicKey(point) != nullptr;
}

std::optional<Stanza> WrapFileKey(const core::CompressedPoint& recipient, const FileKey& fileKey,
                                  std::string& error) {
  PkeyPtr key = ImportPublicKey(recipient);
  if (!key) {
    error = "the recipient's public key is not a point of the SM2 curve";
    return std::nullopt;
  }
  WipedKey sessionKey;
  if (RAND_bytes(sessionKey.bytes, sizeof sessionKey.bytes) != 1) {
    error = "no random bytes for the session key";
    return std::nullopt;
  }
  std::vector<uint8_t> body(kFileKeySize);
  if (!Sm4EncryptBlock(sessionKey.bytes, fileKey.data(), body.data())) {
    error = "SM4 encryption failed";
    return std::nullopt;
  }
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  size_t length = 0;
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) <= 0 ||
      EVP_PKEY_encrypt(ctx.get(), nullptr, &length, sessionKey.bytes, sizeof sessionKey.bytes) <=
          0) {
    error = "SM2 encryption failed";
    return std::nullopt;
  }
  body.resize(kFileKeySize + length);
  if (EVP_PKEY_encrypt(ctx.get(), body.data() + kFileKeySize, &length, sessionKey.bytes,
                       sizeof sessionKey.bytes) <= 0) {
    error = "SM2 encryption failed";
    return std::nullopt;
  }
  body.resize(kFileKeySize + length);
  return Stanza({kSm2StanzaType, KeyTagText(KeyTagOf(recipient))}, std::move(body));
}

}  // namespace agep
