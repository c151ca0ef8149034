// The listening socket a service manager passes when it starts vkeyd on demand
// (socket activation: LISTEN_PID names this process, LISTEN_FDS counts the sockets
// handed over from descriptor 3 on).
#pragma once

#include <string>

#include "vkey/protocol/UniqueFd.h"

namespace vkey::daemon {

// The passed socket, or an invalid fd when none was passed (the daemon then makes
// its own). A passed descriptor that is not one listening Unix stream socket is an
// error. The variables are cleared either way, so no child sees them.
UniqueFd takeActivatedSocket(std::string& error);

}  // namespace vkey::daemon
