#include "vkey/panel/PanelInput.h"

#include <charconv>
#include <cstdint>

#include "vkey/protocol/Ops.h"

namespace vkey::panel {

namespace {

bool parseNumber(std::string_view text, int base, uint32_t min, uint32_t max, uint32_t& out) {
  if (base == 16 && (text.starts_with("0x") || text.starts_with("0X"))) text.remove_prefix(2);
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < min ||
      value > max) {
    return false;
  }
  out = value;
  return true;
}

}  // namespace

std::string checkFingerName(std::string_view name) {
  if (name.empty()) return "Type a finger name first.";
  if (name.size() > proto::kMaxFinger) {
    return "A finger name has at most " + std::to_string(proto::kMaxFinger) + " bytes.";
  }
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // Names show up in status output and logs: no control characters or spaces.
    if (u <= 0x20 || u == 0x7F) return "A finger name has no spaces or control characters.";
  }
  return {};
}

std::string checkSerial(std::string_view serial) {
  if (serial.empty()) return "Select a key or type its serial.";
  if (serial.size() > proto::kMaxSerial) {
    return "A serial has at most " + std::to_string(proto::kMaxSerial) + " characters.";
  }
  for (const char c : serial) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                    c == '-' || c == '_';
    if (!ok) return "A serial has only letters, digits, '-' and '_'.";
  }
  return {};
}

std::string parseNewKeyFields(std::string_view vendorId, std::string_view enrollCount,
                              std::string_view captureCount, NewKeyFields& out) {
  uint32_t vid = 0, enroll = 0, capture = 0;
  // An empty field keeps the daemon's default (0).
  if (!vendorId.empty() && !parseNumber(vendorId, 16, 1, 0xFFFF, vid)) {
    return "The vendor id is a hexadecimal number from 1 to FFFF.";
  }
  if (!enrollCount.empty() && !parseNumber(enrollCount, 10, 1, 16, enroll)) {
    return "The enrol count is a number from 1 to 16.";
  }
  if (!captureCount.empty() && !parseNumber(captureCount, 10, 1, 16, capture)) {
    return "The capture count is a number from 1 to 16.";
  }
  out.vendorId = static_cast<uint16_t>(vid);
  out.enrollCount = enroll;
  out.captureCount = capture;
  return {};
}

}  // namespace vkey::panel
