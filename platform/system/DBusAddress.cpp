/*
 * Turns D-Bus address text into the Unix sockets a client can try. The user and system lookups
 * prefer their environment variable and otherwise use a conventional socket path. Lists are split
 * at semicolons and each entry is parsed alone, so an unusable entry drops out while the others
 * keep their order.
 */
#include "platform/system/DBusAddress.h"

#include <sys/un.h>

#include <cstdlib>
#include <optional>

namespace platform::dbus {

namespace {

// Room in sockaddr_un for a path and its terminating nul, or for an abstract name
// after its leading nul.
constexpr size_t kMaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> Unescape(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      out += value[i];
      continue;
    }
    // Both digits must be present: a value ending in "%4" is refused.
    if (i + 2 >= value.size()) return std::nullopt;
    const int high = HexDigit(value[i + 1]);
    const int low = HexDigit(value[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // "%2f" gives 2 * 16 + 15 = 47, which is '/'.
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

std::optional<UnixAddress> ParseOne(std::string_view entry) {
  const size_t colon = entry.find(':');
  if (colon == std::string_view::npos || entry.substr(0, colon) != "unix") return std::nullopt;
  std::optional<UnixAddress> result;
  std::string_view rest = entry.substr(colon + 1);
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    // Without a comma the count is npos, and substr takes all that is left.
    const std::string_view pair = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    const size_t equals = pair.find('=');
    if (equals == std::string_view::npos || equals == 0) return std::nullopt;
    const std::string_view key = pair.substr(0, equals);
    auto value = Unescape(pair.substr(equals + 1));
    if (!value) return std::nullopt;
    if (key == "path" || key == "abstract") {
      // An entry may name one socket only, so a second path or abstract key refuses it.
      if (result || value->empty() || value->size() > kMaxSocketPath) return std::nullopt;
      // Unescaping "%00" can produce a nul, which would end a socket path early.
      if (value->find('\0') != std::string::npos) return std::nullopt;
      result = UnixAddress{key == "abstract", std::move(*value)};
    } else if (key == "tmpdir" || key == "dir" || key == "runtime") {
      return std::nullopt;  // only a server can listen on these
    }
    // Other keys (guid, ...) do not change where to connect.
  }
  // Still empty when the entry had neither path nor abstract.
  return result;
}

}  // namespace

std::vector<UnixAddress> ParseBusAddress(std::string_view addresses) {
  std::vector<UnixAddress> out;
  while (!addresses.empty()) {
    const size_t semicolon = addresses.find(';');
    if (auto address = ParseOne(addresses.substr(0, semicolon))) out.push_back(std::move(*address));
    if (semicolon == std::string_view::npos) break;
    addresses.remove_prefix(semicolon + 1);
  }
  return out;
}

std::vector<UnixAddress> UserBusAddresses() {
  // A set variable is final: if nothing in it can be used, the list is empty and the runtime
  // folder is not tried. secure_getenv returns null in a set-user-ID program, which then goes on
  // to the fallback.
  if (const char* set = ::secure_getenv("DBUS_SESSION_BUS_ADDRESS")) return ParseBusAddress(set);
  const char* runtime = ::secure_getenv("XDG_RUNTIME_DIR");
  // A relative folder would depend on the working directory, so it gives no address.
  if (runtime == nullptr || *runtime != '/') return {};
  std::string path = std::string(runtime) + "/bus";
  if (path.size() > kMaxSocketPath) return {};
  return {UnixAddress{false, std::move(path)}};
}

std::vector<UnixAddress> SystemBusAddresses() {
  if (const char* set = ::secure_getenv("DBUS_SYSTEM_BUS_ADDRESS")) return ParseBusAddress(set);
  return {UnixAddress{false, "/run/dbus/system_bus_socket"}};
}

}  // namespace platform::dbus
