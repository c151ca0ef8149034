// Fuzz target for the state-file parser: any bytes, with or without a valid checksum.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "vkey/core/StateFile.h"

namespace {

// Half of the inputs get a correct checksum line so the field parser is reached.
std::string Signed(std::string body) {
  return vkey::SignStateText(std::move(body));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) text = Signed(text);
  vkey::KeyState state;
  std::string error;
  if (vkey::ParseState(text, &state, &error)) {
    vkey::KeyState again;
    if (!vkey::ParseState(vkey::SerializeState(state), &again, &error)) __builtin_trap();
  }
  return 0;
}
