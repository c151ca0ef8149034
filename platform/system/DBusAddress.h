// Bus addresses as D-Bus spells them ("unix:path=/run/user/1000/bus;unix:abstract=x"),
// reduced to the Unix-socket transports a client can connect to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::dbus {

struct UnixAddress {
  bool abstract = false;  // a name in the abstract namespace rather than a file
  std::string path;

  bool operator==(const UnixAddress&) const = default;
};

// The connectable addresses of a `;`-separated list, in order. Other transports,
// listen-only keys (tmpdir, dir, runtime) and malformed entries are left out.
std::vector<UnixAddress> ParseBusAddress(std::string_view addresses);

// The user's bus: DBUS_SESSION_BUS_ADDRESS when set, else the socket "bus" in
// XDG_RUNTIME_DIR; empty when neither is set.
std::vector<UnixAddress> UserBusAddresses();

// The system bus: DBUS_SYSTEM_BUS_ADDRESS when set, else the well-known socket.
std::vector<UnixAddress> SystemBusAddresses();

}  // namespace platform::dbus
