// D-Bus messages in the wire format: method calls out, replies and everything else
// in. Only what a client of the service manager needs is read; every length and
// offset in a received message is checked against its size before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dbus {

// Larger messages are refused unread; the replies this client asks for are small.
inline constexpr size_t kMaxMessageSize = 1 << 20;
// The fixed start of every message, which tells how long the whole message is.
inline constexpr size_t kFixedHeaderSize = 16;

struct MethodCall {
  std::string_view destination;
  std::string_view path;
  std::string_view interface;
  std::string_view member;
  std::vector<std::string_view> stringArguments;
};

// `call` as a little-endian METHOD_CALL message numbered `serial`.
std::vector<uint8_t> MarshalMethodCall(const MethodCall& call, uint32_t serial);

// The length of the message whose first kFixedHeaderSize bytes are `start`; nullopt
// when they are not a message header or the message would exceed kMaxMessageSize.
std::optional<size_t> MessageLength(std::span<const uint8_t> start);

enum class MessageType : uint8_t { MethodCall = 1, MethodReturn = 2, Error = 3, Signal = 4 };

struct ReceivedMessage {
  MessageType type = MessageType::Signal;
  uint32_t replySerial = 0;  // 0: not a reply
  std::string errorName;
  std::string signature;  // of the body
  bool bigEndian = false;
  size_t bodyOffset = 0;
};

// Reads the header of a complete message; nullopt when it is malformed.
std::optional<ReceivedMessage> ParseMessage(std::span<const uint8_t> message);

// One value of a reply body: a string or object path in `text`, a boolean in
// `boolean`; `type` says which ('s', 'o' or 'b').
struct Value {
  char type = 0;
  std::string text;
  bool boolean = false;
};

// The first argument of the body when it has type `expected` ('s', 'o', 'b', or 'v'
// for a variant holding one of those, which gives the value inside); nullopt on any
// other type or a malformed body.
std::optional<Value> ReadFirstArgument(std::span<const uint8_t> message,
                                       const ReceivedMessage& header, char expected);

}  // namespace platform::dbus
