#include "MorvaneToolForWBF/age/HostWrap.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <memory>

#include "MorvaneToolForWBF/age/Base64.h"
#include "common/Crypto/OpenSslOwners.h"
#include "common/Secrets/Wipe.h"

namespace agep {

namespace {

using ossl::CipherCtx;
using ossl::Pkey;
using ossl::PkeyCtx;

// A 16-byte key wiped when it goes.
struct WipedKey {
  uint8_t bytes[16] = {};
  ~WipedKey() { secrets::Wipe(bytes, sizeof bytes); }
};

Pkey ImportPublicKey(const core::CompressedPoint& point) {
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "SM2", nullptr));
  if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0) return nullptr;
  char group[] = "SM2";
  core::CompressedPoint copy = point;
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
      OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, copy.data(), copy.size()),
      OSSL_PARAM_construct_end()};
  EVP_PKEY* raw = nullptr;
  if (EVP_PKEY_fromdata(ctx.get(), &raw, EVP_PKEY_PUBLIC_KEY, params) <= 0) return nullptr;
  Pkey key(raw);
  PkeyCtx check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!check || EVP_PKEY_public_check(check.get()) <= 0) return nullptr;
  return key;
}

bool Sm4EncryptBlock(const uint8_t key[16], const uint8_t in[16], uint8_t out[16]) {
  CipherCtx ctx(EVP_CIPHER_CTX_new());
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
  Pkey key = ImportPublicKey(recipient);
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
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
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
