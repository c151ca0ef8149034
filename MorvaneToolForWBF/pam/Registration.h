// The registration of login keys: which key's login key speaks for which user. One
// line per user and key, fields separated by blanks, '#' starts a comment line:
//
//   alice VK952BF0E1B1 04<64 hex digits of X><64 hex digits of Y>
//
// The key is the login public key as an uncompressed SM2 point (`morvane login-fingers
// register` prints the line). No Qt, no PAM: the module and the command share it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pam_morvane {

inline constexpr size_t kMaxRegistrationBytes = 1024 * 1024;
inline constexpr size_t kMaxRegistrationLine = 1024;
inline constexpr size_t kMaxUserName = 256;
inline constexpr size_t kMaxSerial = 32;
inline constexpr size_t kLoginKeySize = 65;  // 0x04 || X || Y

using LoginPublicKey = std::array<uint8_t, kLoginKeySize>;

struct Registration {
  std::string user;
  std::string serial;
  LoginPublicKey key{};
};

struct ParsedRegistrations {
  std::vector<Registration> entries;
  // Empty when the whole text was read; else why it was refused (with the line number).
  std::string error;
};

// Parses a whole file's text. Any malformed line, a line too long, a user and key
// named twice, or text over kMaxRegistrationBytes refuses the whole file: a file that
// does not say exactly one thing is used for nothing.
ParsedRegistrations ParseRegistrations(std::string_view text);

// The line (with its newline) that registers key for user on the key serial; empty when
// user or serial could not be read back (blanks, control characters, length).
std::string FormatRegistration(std::string_view user, std::string_view serial,
                               const LoginPublicKey& key);

// The key's login key as the protocol gives it (X||Y, 64 bytes) in the file's form.
LoginPublicKey FromCoordinates(const std::array<uint8_t, 64>& xy);

// The entry of user for the key serial, if any.
std::optional<Registration> FindRegistration(const std::vector<Registration>& entries,
                                             std::string_view user, std::string_view serial);

}  // namespace pam_morvane
