// Fields and bounds of the token operations (Ops.h, TokenLogin and after).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vkey/protocol/Wire.h"

namespace vkey::proto {

// Steps of TokenCipher and TokenDigest.
enum class TokenStep : uint8_t { Once = 0, Update = 1, Final = 2 };

// Most data one cipher or digest call carries; the device info reports it.
inline constexpr size_t kMaxTokenData = 128 * 1024;
// Longest SM2 plaintext, and so the longest ciphertext body in a blob.
inline constexpr size_t kMaxEccData = 4096;
inline constexpr size_t kMaxEccBlob = 164 + kMaxEccData + 8;
inline constexpr size_t kMaxSignerId = 8191;
inline constexpr size_t kMaxRandom = 4096;
inline constexpr size_t kMaxLabel = 31;
inline constexpr size_t kSymmKeySize = 16;
inline constexpr size_t kMaxIv = 32;

// Object ids travel as two u32, low half first. 0 is never an object.
inline void writeId(Writer& w, uint64_t id) {
  w.u32(static_cast<uint32_t>(id));
  w.u32(static_cast<uint32_t>(id >> 32));
}

inline uint64_t readId(Reader& r) {
  const uint64_t low = r.u32();
  const uint64_t high = r.u32();
  return low | high << 32;
}

}  // namespace vkey::proto
