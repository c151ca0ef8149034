// Bus address lists as the environment gives them.
#include "platform/system/DBusAddress.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using platform::dbus::ParseBusAddress;
using platform::dbus::UnixAddress;
using Addresses = std::vector<UnixAddress>;

TEST(DBusAddressTest, ParsesTheUnixTransports) {
  // The path comes to 201 characters, more than the 108 bytes a Linux socket address has for it,
  // so it could never be connected to.
  const std::string tooLong = "unix:path=/" + std::string(200, 'x');
  // Escapes are decoded after the text is split: %3b and %2c end up as ; and , inside one path and
  // separate nothing. An entry has to name exactly one of path and abstract, wherever it stands
  // among the keys. Entries that fail, empty ones and other transports add nothing, and the rest
  // keep their order.
  const std::pair<std::string, Addresses> table[] = {
      {"unix:path=/run/user/1000/bus", {{false, "/run/user/1000/bus"}}},
      {"unix:abstract=/tmp/dbus-Ab12,guid=0123456789abcdef", {{true, "/tmp/dbus-Ab12"}}},
      {"unix:guid=0123,path=/a", {{false, "/a"}}},
      {"unix:path=/a;unix:abstract=b", {{false, "/a"}, {true, "b"}}},
      {"tcp:host=localhost,port=4000;unix:path=/a", {{false, "/a"}}},
      {"unix:path=/a;;", {{false, "/a"}}},
      {"unix:path=/with%20space%2c%3b%25", {{false, "/with space,;%"}}},
      {"unix:path=%2Fupper%2F", {{false, "/upper/"}}},
      // Malformed or not connectable: left out, the next one still counts.
      {"unix:path=/a%2;unix:path=/b", {{false, "/b"}}},
      {"unix:path=/a%zz", {}},
      {"unix:path=/a%00b", {}},
      {"unix:path=/a,abstract=b", {}},
      {"unix:path=", {}},
      {"unix:guid=0123", {}},
      {"unix:tmpdir=/tmp", {}},
      {"unix:runtime=yes", {}},
      {"unix:path", {}},
      {"unix:=x", {}},
      {"path=/a", {}},
      {"", {}},
      {tooLong, {}},
  };
  for (const auto& [text, expected] : table) {
    const Addresses parsed = ParseBusAddress(text);
    // ASSERT, since the loop below indexes `expected` by the parsed size.
    ASSERT_EQ(parsed.size(), expected.size()) << text;
    for (size_t i = 0; i < parsed.size(); ++i) {
      // The flag matters as much as the name: an abstract socket and a file of the same name are
      // different sockets.
      EXPECT_EQ(parsed[i].abstract, expected[i].abstract) << text;
      EXPECT_EQ(parsed[i].path, expected[i].path) << text;
    }
  }
}

// The user bus is the session variable's when set, else the runtime directory's socket.
TEST(DBusAddressTest, UserBusComesFromTheEnvironment) {
  const char* savedSession = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* savedRuntime = std::getenv("XDG_RUNTIME_DIR");
  // Copied because setenv and unsetenv may invalidate what getenv returned. From here on the
  // pointers serve only to tell an unset variable from an empty one.
  const std::string session = savedSession ? savedSession : "";
  const std::string runtime = savedRuntime ? savedRuntime : "";

  ::setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_EQ(platform::dbus::UserBusAddresses(), (Addresses{{false, "/run/user/4242/bus"}}));
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:abstract=elsewhere", 1);
  // The runtime directory is still set here, so the single result shows that its socket is not
  // added as a fallback.
  EXPECT_EQ(platform::dbus::UserBusAddresses(), (Addresses{{true, "elsewhere"}}));
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::unsetenv("XDG_RUNTIME_DIR");
  // With neither variable set there is no built-in default path, just an empty list.
  EXPECT_TRUE(platform::dbus::UserBusAddresses().empty());

  // The checks above are EXPECT, which carries on after a failure, so this restore is reached
  // either way. A variable that was unset at the start stays unset.
  if (savedSession) ::setenv("DBUS_SESSION_BUS_ADDRESS", session.c_str(), 1);
  if (savedRuntime) ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

}  // namespace
