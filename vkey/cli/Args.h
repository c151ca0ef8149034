// Command-line arguments of the vkey command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vkey::cli {

enum class Verb { Help, Status, Plug, Unplug, New, Reset, Touch, Lift, Tap };

struct Command {
  Verb verb = Verb::Help;
  bool json = false;
  std::string serial;         // plug, unplug, reset; --serial for touch, lift, tap
  std::string finger;         // touch, tap
  bool bad = false;           // touch, tap
  uint16_t vendorId = 0;      // new: 0 = default
  uint32_t enrollCount = 0;   // new: 0 = default
  uint32_t captureCount = 0;  // new: 0 = default
};

// Parses argv (without the program name). False with a message on bad input.
bool parseArgs(const std::vector<std::string>& args, Command& cmd, std::string& error);

const char* usageText();

}  // namespace vkey::cli
