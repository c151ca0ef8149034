// Bech32 text encoding of bytes under a human-readable prefix, as age writes its
// recipients and identities: the original checksum, whole-string upper or lower case,
// and no 90-character limit (age lifts it for long keys).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace core {

struct Bech32Data {
  std::string hrp;  // lowercase
  std::vector<uint8_t> bytes;
};

/// Encodes `bytes` under `hrp` (printable ASCII, one case); an uppercase `hrp` gives an
/// all-uppercase result. Empty on a bad prefix.
std::string Bech32Encode(const std::string& hrp, const std::vector<uint8_t>& bytes);

/// Decodes a whole string; nullopt on mixed case, a bad character, a bad checksum,
/// non-zero padding bits or a text longer than 1024 characters.
std::optional<Bech32Data> Bech32Decode(const std::string& text);

}  // namespace core
