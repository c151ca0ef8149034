#include "vkey/skf/Library.h"

#include <cstring>
#include <thread>

namespace vkey::skf {

client::Client& daemon() {
  static client::Client instance;
  return instance;
}

HandleTable& handles() {
  static HandleTable table;
  return table;
}

ULONG sensorResult(uint32_t code) {
  if (code == client::kNoDaemon) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    return SAR_DEVICE_REMOVED;
  }
  return code;
}

std::optional<std::string> boundedString(const char* s, size_t maxLen) {
  if (s == nullptr) return std::nullopt;
  const size_t n = ::strnlen(s, maxLen + 1);
  if (n > maxLen) return std::nullopt;
  return std::string(s, n);
}

}  // namespace vkey::skf
