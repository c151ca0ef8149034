// OpenSSL on the suite's side: SM2 keys from raw points, the signer's Z value, signature
// checks over a message, SM2 encryption and decryption in the DER form OpenSSL writes and
// that form split into its parts, SM3 and SM4. Plain bytes only, no type of the library's.
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace conformance {

using Bytes = std::vector<uint8_t>;
using Sm2Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// The public key with that point (X and Y, 32 bytes each); null when it is not one.
Sm2Key Sm2PublicKey(std::span<const uint8_t> x, std::span<const uint8_t> y);
// A fresh key pair; *x and *y receive its point.
Sm2Key NewSm2Key(Bytes* x, Bytes* y);

// SM3(ENTL || ID || a || b || Gx || Gy || X || Y): the signer's Z value.
Bytes Sm2Z(std::span<const uint8_t> id, std::span<const uint8_t> x, std::span<const uint8_t> y);
Bytes Sm3(std::span<const uint8_t> data);
// True when (r, s), 32 bytes each, is the key's signature of message under the signer id.
bool Sm2VerifyMessage(EVP_PKEY* key, std::span<const uint8_t> message, std::span<const uint8_t> id,
                      std::span<const uint8_t> r, std::span<const uint8_t> s);

// SM2 encryption and decryption (hash SM3) in OpenSSL's DER form; empty on failure.
Bytes Sm2Encrypt(EVP_PKEY* key, std::span<const uint8_t> plain);
Bytes Sm2Decrypt(EVP_PKEY* key, std::span<const uint8_t> der);

// SEQUENCE { INTEGER x, INTEGER y, OCTET STRING hash, OCTET STRING cipher }, with x and y
// as 32 bytes each.
struct Sm2Cipher {
  Bytes x, y, hash, cipher;
};
bool ParseSm2Der(std::span<const uint8_t> der, Sm2Cipher* out);
Bytes Sm2Der(const Sm2Cipher& parts);

Bytes Sm4(bool encrypt, bool cbc, std::span<const uint8_t> key, std::span<const uint8_t> iv,
          bool padding, std::span<const uint8_t> data);
Bytes RandomBytes(size_t n);

}  // namespace conformance
