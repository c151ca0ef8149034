// SHA-256 (FIPS 180-4) of a short byte string. The identity path needs it only for the
// key tag, and computing it here keeps the cryptographic library out of that process.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace agep {

using Sha256Digest = std::array<uint8_t, 32>;

Sha256Digest Sha256(const uint8_t* data, size_t size);

}  // namespace agep
