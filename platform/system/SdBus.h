// Small owners for sd-bus objects, and the calls the stand-ins make over the bus.
#pragma once

#include <systemd/sd-bus.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace platform::sdbus {

struct BusCloser {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using BusPtr = std::unique_ptr<sd_bus, BusCloser>;

struct MessageUnref {
  void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using MessagePtr = std::unique_ptr<sd_bus_message, MessageUnref>;

// An sd_bus_error that frees itself.
class Error {
 public:
  Error() = default;
  ~Error() { sd_bus_error_free(&error_); }
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
  sd_bus_error* get() { return &error_; }
  // The D-Bus error name, empty when the failure was not an error reply.
  std::string name() const { return error_.name ? error_.name : ""; }
  bool has(const char* errorName) const { return sd_bus_error_has_name(&error_, errorName); }

 private:
  sd_bus_error error_ = SD_BUS_ERROR_NULL;
};

enum class Which { User, System };

// Connects to the user's or the system bus (DBUS_SESSION_BUS_ADDRESS and
// DBUS_SYSTEM_BUS_ADDRESS are honoured); null when none answers. Calls on it give up
// after `callTimeout`.
BusPtr Open(Which which, std::chrono::milliseconds callTimeout = std::chrono::seconds(10));

// True when some peer owns `name` on the bus.
bool HasOwner(sd_bus* bus, const char* name);

// Reads a boolean property; nullopt on any failure.
std::optional<bool> GetBoolProperty(sd_bus* bus, const char* destination, const char* path,
                                    const char* interface, const char* member, Error& error);

// Calls a method that returns one object path; nullopt on any failure. `types` is the
// sd-bus signature of the arguments after it.
std::optional<std::string> CallForPath(sd_bus* bus, const char* destination, const char* path,
                                       const char* interface, const char* member, Error& error,
                                       const char* types, ...);

}  // namespace platform::sdbus
