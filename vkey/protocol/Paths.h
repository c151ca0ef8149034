// Where the daemon's socket and the keys' state live. The environment variables
// VKEY_SOCKET and VKEY_STATE_DIR override the XDG defaults.
#pragma once

#include <string>

namespace vkey::proto {

// $VKEY_SOCKET, else $XDG_RUNTIME_DIR/vkey/vkeyd.sock, else /tmp/vkey-<uid>/vkeyd.sock.
std::string defaultSocketPath();

// $VKEY_STATE_DIR, else $XDG_STATE_HOME/vkey, else ~/.local/state/vkey.
std::string defaultStateDir();

// The folder part of a path ("." when there is none).
std::string parentFolder(const std::string& path);

}  // namespace vkey::proto
