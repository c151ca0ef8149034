// Where keys live: one state file per key, named after its serial.
#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>

#include "vkey/core/VirtualKey.h"

namespace vkey {

bool IsValidSerial(std::string_view serial) {
  if (serial.empty() || serial.size() > 32) return false;
  return std::all_of(serial.begin(), serial.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

std::filesystem::path StateFileFor(const std::filesystem::path& dir, std::string_view serial) {
  return dir / (std::string(serial) + std::string(kStateFileSuffix));
}

std::vector<std::string> ListKeySerials(const std::filesystem::path& dir) {
  std::vector<std::string> serials;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::filesystem::path& path = entry.path();
    if (path.extension() != kStateFileSuffix) continue;
    const std::string stem = path.stem().string();
    if (IsValidSerial(stem) && entry.is_regular_file(ec)) serials.push_back(stem);
  }
  std::sort(serials.begin(), serials.end());
  return serials;
}

std::string NewSerial() {
  unsigned char bytes[5] = {};
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  char serial[16];
  std::snprintf(serial, sizeof serial, "VK%02X%02X%02X%02X%02X", bytes[0], bytes[1], bytes[2],
                bytes[3], bytes[4]);
  return serial;
}

}  // namespace vkey
