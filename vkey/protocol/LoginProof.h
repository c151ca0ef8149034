// The login proof (Ops.h, LoginProof): what the key signs with its login key when a
// finger matches a login record of the named user, so that a verifier that holds only
// the login public key can check the answer. Header only: the key's model and the
// verifiers build the same bytes without linking each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vkey::proto {

inline constexpr size_t kLoginChallengeSize = 32;
// The signer identity of the login key's Z value (the SM2 default).
inline constexpr std::string_view kLoginSignerId = "1234567812345678";
// Names what is signed, so that a login signature can never pass for another message.
inline constexpr std::string_view kLoginProofLabel = "vkey login proof 1";

// label || challenge (32) || u16 len, identity || u32 recordId || u16 len, serial;
// integers little-endian. The SM2 signature is over SM3(Z || these bytes).
inline std::vector<uint8_t> loginProofMessage(std::span<const uint8_t> challenge,
                                              std::string_view identity, uint32_t recordId,
                                              std::string_view serial) {
  std::vector<uint8_t> m;
  m.reserve(kLoginProofLabel.size() + challenge.size() + identity.size() + serial.size() + 8);
  for (const char c : kLoginProofLabel) m.push_back(static_cast<uint8_t>(c));
  for (const uint8_t b : challenge) m.push_back(b);
  const auto text = [&m](std::string_view s) {
    m.push_back(static_cast<uint8_t>(s.size()));
    m.push_back(static_cast<uint8_t>(s.size() >> 8));
    for (const char c : s) m.push_back(static_cast<uint8_t>(c));
  };
  text(identity);
  for (int shift = 0; shift < 32; shift += 8) m.push_back(static_cast<uint8_t>(recordId >> shift));
  text(serial);
  return m;
}

}  // namespace vkey::proto
