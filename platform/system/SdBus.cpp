/*
 * Opens sd-bus connections and makes blocking calls on them. Open yields an owning pointer, and
 * the other functions borrow it raw. Each call wraps its reply in a MessagePtr, so early returns
 * release it. Property reads and path calls leave the peer's error reply in the caller's Error,
 * while HasOwner discards its own.
 */
#include "platform/system/SdBus.h"

#include <cstdarg>

namespace platform::sdbus {

BusPtr Open(Which which, std::chrono::milliseconds callTimeout) {
  sd_bus* raw = nullptr;
  const int rc = which == Which::User ? sd_bus_open_user(&raw) : sd_bus_open_system(&raw);
  BusPtr bus(raw);
  if (rc < 0 || !bus) return nullptr;
  const auto usec = std::chrono::duration_cast<std::chrono::microseconds>(callTimeout);
  // sd-bus counts in microseconds, so the default 10 s becomes 10,000,000. It is set before the
  // HasOwner probe so that the probe is bounded too.
  sd_bus_set_method_call_timeout(bus.get(), static_cast<uint64_t>(usec.count()));
  // Opening only prepares the connection; a peer that does not answer the hello shows
  // up at the first call. Ask the bus itself once so "no bus" is known here.
  if (!HasOwner(bus.get(), "org.freedesktop.DBus")) return nullptr;
  return bus;
}

// False also covers a failed call, so it does not prove that the name is unowned.
bool HasOwner(sd_bus* bus, const char* name) {
  Error error;
  sd_bus_message* raw = nullptr;
  const int rc =
      sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "NameHasOwner", error.get(), &raw, "s", name);
  MessagePtr reply(raw);
  if (rc < 0) return false;
  int owned = 0;
  if (sd_bus_message_read(reply.get(), "b", &owned) < 0) return false;
  return owned != 0;
}

std::optional<bool> GetBoolProperty(sd_bus* bus, const char* destination, const char* path,
                                    const char* interface, const char* member, Error& error) {
  sd_bus_message* raw = nullptr;
  if (sd_bus_get_property(bus, destination, path, interface, member, error.get(), &raw, "b") < 0) {
    return std::nullopt;
  }
  MessagePtr reply(raw);
  // sd-bus writes a "b" value as an int; a C++ bool here would be overrun.
  int value = 0;
  if (sd_bus_message_read(reply.get(), "b", &value) < 0) return std::nullopt;
  return value != 0;
}

std::optional<std::string> CallForPath(sd_bus* bus, const char* destination, const char* path,
                                       const char* interface, const char* member, Error& error,
                                       const char* types, ...) {
  sd_bus_message* rawCall = nullptr;
  if (sd_bus_message_new_method_call(bus, &rawCall, destination, path, interface, member) < 0) {
    return std::nullopt;
  }
  MessagePtr call(rawCall);
  va_list ap;
  va_start(ap, types);
  const int appended = sd_bus_message_appendv(call.get(), types, ap);
  // Runs before the result is checked, so the failure return cannot skip it.
  va_end(ap);
  if (appended < 0) return std::nullopt;

  sd_bus_message* rawReply = nullptr;
  // Timeout 0 means the connection's own limit, the one Open sets.
  if (sd_bus_call(bus, call.get(), 0, error.get(), &rawReply) < 0) return std::nullopt;
  MessagePtr reply(rawReply);
  const char* objectPath = nullptr;
  if (sd_bus_message_read(reply.get(), "o", &objectPath) < 0 || objectPath == nullptr) {
    return std::nullopt;
  }
  // objectPath points into the reply's memory, so the text is copied before reply is released.
  return std::string(objectPath);
}

}  // namespace platform::sdbus
