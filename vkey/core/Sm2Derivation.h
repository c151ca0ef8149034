// The SM2 key pair of a BIP39 seed: SLIP-0010's master-key procedure with the HMAC
// key "SM2 seed", retried while d is 0 or d >= n - 1.
#ifndef VKEY_CORE_SM2DERIVATION_H
#define VKEY_CORE_SM2DERIVATION_H

#include <array>
#include <cstdint>
#include <span>

namespace vkey::sm2 {

using Scalar = std::array<uint8_t, 32>;  // big-endian

// Private key of a seed. False only when OpenSSL fails.
bool DerivePrivateKey(std::span<const uint8_t> seed, Scalar* privateKey);
// True when 1 <= d < n - 1, the range SM2 allows for a private key.
bool IsValidPrivateKey(const Scalar& privateKey);
// Public key d·G as affine coordinates, big-endian.
bool PublicKey(const Scalar& privateKey, Scalar* x, Scalar* y);

}  // namespace vkey::sm2

#endif  // VKEY_CORE_SM2DERIVATION_H
