// Who asks: the process behind a connection, as the daemon names it, and the
// credentials the socket reports for it.
#pragma once

#include <sys/types.h>

#include "vkey/core/VirtualKey.h"
#include "vkey/protocol/Ops.h"

namespace vkey::daemon {

struct Caller {
  // Names one process for the daemon's whole life: never the id of another process,
  // even one that later gets the same pid. What a process holds in the token is
  // reachable through any of its connections and by no one else.
  CallerId id = 0;
  uid_t uid = 0;
  pid_t pid = 0;
  // The socket the request came on: only the control side moves fingers and the
  // plug, makes and resets keys, and sees the finger resting on the sensor.
  proto::SocketSide side = proto::SocketSide::Token;
  // The machine-wide daemon: a login template belongs to the caller's own uid, and
  // only root names another owner.
  bool machine = false;
};

}  // namespace vkey::daemon
