// Fuzz target for the vendor control frames, against one key in a temporary folder.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "vkey/core/VirtualKey.h"

namespace {

vkey::VirtualKey* TheKey() {
  static std::unique_ptr<vkey::VirtualKey> key = [] {
    std::string dir = (std::filesystem::temp_directory_path() / "vkey-fuzz-XXXXXX").string();
    if (!::mkdtemp(dir.data())) abort();
    vkey::KeyOptions options;
    options.serial = "FUZZ";
    return std::move(vkey::VirtualKey::Create(vkey::StateFileFor(dir, "FUZZ"), options).key);
  }();
  return key.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vkey::ControlFrame in{};
  // Most inputs keep the fixed header so the command handlers are reached.
  const uint8_t head[16] = {0x53, 0x01, 0x10, 0x33, 0, 0, 0, 0, 0, 0x73, 0x01, 0x02, 1, 0, 1, 0};
  std::copy(std::begin(head), std::end(head), in.begin());
  if (size > 0 && (data[0] & 3) != 0) {
    std::copy(data + 1, data + std::min<size_t>(size, 3), in.begin() + 9);
  } else if (size > 0) {
    std::copy(data + 1, data + std::min(size, in.size() + 1), in.begin());
  }
  vkey::ControlFrame out{};
  TheKey()->ControlUnit(in, &out, size > 0 && (data[0] & 4) != 0);
  return 0;
}
