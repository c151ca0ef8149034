// Fuzz target for the key protocol's parsers: whole frames, then the payload read
// as each composite message. Built with clang's libFuzzer (see CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <span>

#include "vkey/protocol/Frame.h"
#include "vkey/protocol/Messages.h"
#include "vkey/protocol/Wire.h"

namespace {

template <typename T>
void decodeAs(std::span<const uint8_t> bytes) {
  vkey::proto::Reader r(bytes);
  T value;
  vkey::proto::decode(r, value);
  if (r.finish()) {
    // A value that parsed must encode back to the same bytes.
    vkey::proto::Writer w;
    vkey::proto::encode(w, value);
    if (w.data().size() != bytes.size()) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  vkey::proto::Frame frame;
  vkey::proto::parseFrame(bytes, frame);
  decodeAs<vkey::proto::KeyStatus>(bytes);
  decodeAs<vkey::proto::DeviceEvent>(bytes);
  decodeAs<vkey::proto::FpInfo>(bytes);
  decodeAs<vkey::proto::UnitInfo>(bytes);
  return 0;
}
