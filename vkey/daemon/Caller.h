// Who asks: the process behind a connection, as the daemon names it, and the
// credentials the socket reports for it.
#pragma once

#include <sys/types.h>

#include "vkey/core/VirtualKey.h"

namespace vkey::daemon {

struct Caller {
  // Names one process for the daemon's whole life: never the id of another process,
  // even one that later gets the same pid. What a process holds in the token is
  // reachable through any of its connections and by no one else.
  CallerId id = 0;
  uid_t uid = 0;
  pid_t pid = 0;
};

}  // namespace vkey::daemon
