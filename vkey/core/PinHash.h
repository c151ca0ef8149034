// The user PIN as the key stores it: a salted PBKDF2-HMAC-SHA256 hash.
#ifndef VKEY_CORE_PINHASH_H
#define VKEY_CORE_PINHASH_H

#include <array>
#include <cstdint>
#include <string_view>

namespace vkey {

inline constexpr uint32_t kPinHashIterations = 100000;

struct PinHash {
  std::array<uint8_t, 16> salt{};
  std::array<uint8_t, 32> hash{};
  uint32_t iterations = kPinHashIterations;
};

// Hashes pin with a fresh random salt. False when the random source or PBKDF2 fails.
bool HashPin(std::string_view pin, PinHash* out);
// Compares in constant time; false also when hashing fails.
bool PinMatches(std::string_view pin, const PinHash& stored);

}  // namespace vkey

#endif  // VKEY_CORE_PINHASH_H
