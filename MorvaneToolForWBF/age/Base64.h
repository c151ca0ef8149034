// The Base64 of age's stanzas: the standard alphabet without padding, canonical only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace agep {

std::string Base64Encode(const uint8_t* data, size_t size);
inline std::string Base64Encode(const std::vector<uint8_t>& bytes) {
  return Base64Encode(bytes.data(), bytes.size());
}

/// nullopt on padding, a character outside the alphabet, a length of 1 mod 4, or
/// non-zero unused bits (a non-canonical encoding).
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text);

}  // namespace agep
