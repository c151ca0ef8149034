// Where the daemon's socket and the keys' state live. The environment variables
// VKEY_SOCKET and VKEY_STATE_DIR override the XDG defaults.
#pragma once

#include <string>

namespace vkey::proto {

// $VKEY_SOCKET, else $XDG_RUNTIME_DIR/vkey/vkeyd.sock, else /tmp/vkey-<uid>/vkeyd.sock.
std::string defaultSocketPath();

// $VKEY_STATE_DIR, else $XDG_STATE_HOME/vkey, else ~/.local/state/vkey.
std::string defaultStateDir();

// The control socket that goes with a token socket, beside it: "NAME.sock" ->
// "NAME-control.sock" (other names get "-control"). Daemon and clients both derive it
// this way, so one path names both.
std::string controlSocketPath(const std::string& tokenSocket);

// Where the machine's daemon (vkeyd --system) serves its token socket:
// $VKEY_MACHINE_SOCKET, else /run/vkey/vkeyd.sock.
std::string machineSocketPath();

// The machine-wide daemon's own defaults, which no user's environment changes.
inline constexpr const char* kMachineRuntimeDir = "/run/vkey";
inline constexpr const char* kMachineStateDir = "/var/lib/vkey";

// The folder part of a path ("." when there is none).
std::string parentFolder(const std::string& path);

}  // namespace vkey::proto
