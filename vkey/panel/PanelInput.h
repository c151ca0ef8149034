// Checks of what a person types into the panel, before anything reaches the daemon.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vkey::panel {

// The named fingers offered as buttons; any other name may be typed.
inline constexpr std::array<std::string_view, 5> kFingerNames = {"thumb", "index", "middle", "ring",
                                                                 "little"};

// Empty when the text is a usable finger name, else the message to show.
std::string checkFingerName(std::string_view name);
// Empty when the text is a usable key serial, else the message to show.
std::string checkSerial(std::string_view serial);

// Parses the fields of a new key; a message on bad input, empty when all are valid.
struct NewKeyFields {
  uint16_t vendorId = 0;
  uint32_t enrollCount = 0;
  uint32_t captureCount = 0;
};
std::string parseNewKeyFields(std::string_view vendorId, std::string_view enrollCount,
                              std::string_view captureCount, NewKeyFields& out);

}  // namespace vkey::panel
