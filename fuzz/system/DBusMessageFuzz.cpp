// Any bytes a bus peer may send: the length check, the header reader and the reader of
// a reply's first argument must refuse what is malformed without reading outside the
// message, and never disagree with each other about its length.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/system/DBusMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace platform::dbus;
  const std::span<const uint8_t> bytes(data, size);
  if (size < kFixedHeaderSize) return 0;
  const std::optional<size_t> length = MessageLength(bytes.first(kFixedHeaderSize));
  if (!length || *length > size) return 0;
  if (*length < kFixedHeaderSize || *length > kMaxMessageSize) __builtin_trap();
  const std::span<const uint8_t> message = bytes.first(*length);
  const std::optional<ReceivedMessage> header = ParseMessage(message);
  if (!header) return 0;
  if (header->bodyOffset > message.size()) __builtin_trap();
  for (char type : {'s', 'o', 'b', 'v'}) (void)ReadFirstArgument(message, *header, type);
  return 0;
}
