// What the panel says about a failed request, in plain English.
#pragma once

#include <cstdint>
#include <string>

namespace vkey::panel {

inline constexpr const char* kDaemonNotRunning = "daemon not running";

std::string resultText(uint32_t code, const std::string& serial);

}  // namespace vkey::panel
