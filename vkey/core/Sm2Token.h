// The key pair's operations as a token offers them: SM2 signatures of a digest,
// SM2 encryption and decryption in the ECCCIPHERBLOB layout, and SM3 with the
// signer's Z value. Everything runs through OpenSSL.
#ifndef VKEY_CORE_SM2TOKEN_H
#define VKEY_CORE_SM2TOKEN_H

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vkey/core/Sm2Derivation.h"

namespace vkey::sm2 {

using Digest = std::array<uint8_t, 32>;

// An SM2 ciphertext: C1 = (x, y), C3 = hash, C2 = cipher.
struct Ciphertext {
  Scalar x{};
  Scalar y{};
  Digest hash{};
  std::vector<uint8_t> cipher;
};

// ECCCIPHERBLOB: X[64] Y[64] HASH[32] CipherLen (u32, host order) Cipher[CipherLen].
inline constexpr size_t kCipherBlobHeader = 164;

// Reads an ECCCIPHERBLOB of `blob.size()` bytes. Refuses a blob shorter than its
// header plus CipherLen, a CipherLen of 0 or above maxCipher, and coordinates that do
// not fit 256 bits (the high 32 bytes of each 64-byte field must be zero). Bytes after
// the ciphertext are ignored: callers often pass the size of the whole structure.
std::optional<Ciphertext> ParseCipherBlob(std::span<const uint8_t> blob, size_t maxCipher);
// The blob of a ciphertext: kCipherBlobHeader + cipher.size() bytes.
std::vector<uint8_t> CipherBlobBytes(const Ciphertext& c);

// The DER form (SEQUENCE of x, y, hash, cipher) that OpenSSL reads and writes.
std::vector<uint8_t> ToDer(const Ciphertext& c);
std::optional<Ciphertext> FromDer(std::span<const uint8_t> der);

// The key pair's operations take its public point (x, y) with d, as the key holds it:
// deriving it from d again is a scalar multiplication, as much again as the operation.
// Decrypts with private key d; false when the ciphertext is not for this key pair.
bool Decrypt(const Scalar& d, const Scalar& x, const Scalar& y, const Ciphertext& c,
             std::vector<uint8_t>* plain);
// Encrypts to the public key (x, y); false for a point not on the curve.
bool Encrypt(const Scalar& x, const Scalar& y, std::span<const uint8_t> plain, Ciphertext* out);

// Signs a 32-byte digest e (already SM3 of Z and the message) with d.
bool SignDigest(const Scalar& d, const Scalar& x, const Scalar& y, std::span<const uint8_t> digest,
                Scalar* r, Scalar* s);
// True only for a valid signature of digest by (x, y).
bool VerifyDigest(const Scalar& x, const Scalar& y, std::span<const uint8_t> digest,
                  const Scalar& r, const Scalar& s);

// Z = SM3(ENTL || ID || a || b || xG || yG || xA || yA); false for an ID of 8192
// bytes or more.
bool ZValue(const Scalar& x, const Scalar& y, std::span<const uint8_t> id, Digest* z);

}  // namespace vkey::sm2

#endif  // VKEY_CORE_SM2TOKEN_H
