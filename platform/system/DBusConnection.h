// A blocking D-Bus client connection over a Unix socket: authenticates as the
// process's user, registers with the bus, and makes method calls one at a time, each
// bounded by the call timeout. Messages other than the awaited reply are passed over.
// Not thread-safe; nothing here throws.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/DBusAddress.h"
#include "platform/system/DBusMessage.h"
#include "vkey/protocol/UniqueFd.h"

namespace platform::dbus {

// What a method call gave back.
struct CallResult {
  std::optional<Value> value;  // the reply's first argument, when the call succeeded
  std::string errorName;       // the error reply's name; empty when none came
  bool ok() const { return value.has_value(); }
};

class Connection {
 public:
  // Connects to the first of `addresses` that accepts, authenticates and says hello
  // to the bus; null when none gets that far within `timeout` each.
  static std::unique_ptr<Connection> Open(const std::vector<UnixAddress>& addresses,
                                          std::chrono::milliseconds timeout);

  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Calls a method and reads the first argument of its reply, which must have type
  // `replyType` (see ReadFirstArgument). A reply of another type, a timeout or a
  // broken connection give a result with neither value nor error name; a connection
  // that sent something malformed is closed.
  CallResult Call(const MethodCall& call, char replyType);

  // org.freedesktop.DBus.Properties.Get of a string/object-path or boolean property.
  CallResult GetProperty(std::string_view destination, std::string_view path,
                         std::string_view interface, std::string_view name);

  // True when some peer owns `name` on the bus.
  bool NameHasOwner(std::string_view name);

  bool connected() const { return static_cast<bool>(socket_); }
  const std::string& uniqueName() const { return uniqueName_; }

 private:
  using Clock = std::chrono::steady_clock;

  Connection(vkey::UniqueFd socket, std::chrono::milliseconds timeout);
  bool Authenticate(Clock::time_point deadline);
  bool SendAll(const void* data, size_t size, Clock::time_point deadline);
  // Reads more bytes into input_; false on timeout, end of stream or error.
  bool Receive(Clock::time_point deadline);
  bool WaitFor(short events, Clock::time_point deadline);
  void Close();

  vkey::UniqueFd socket_;
  std::chrono::milliseconds timeout_;
  uint32_t nextSerial_ = 1;
  std::vector<uint8_t> input_;  // received and not yet consumed
  std::string uniqueName_;
};

}  // namespace platform::dbus
