// Names the process behind each connection and counts its connections. A pid alone
// would not do: once a process ends, its pid goes to the next one (soon, in a small
// PID namespace), which would inherit whatever the first left in the token. So a
// process is known by its pid together with the time the kernel started it, and each
// such process gets an id of the daemon's that no other process is ever given.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "vkey/daemon/Caller.h"

namespace vkey::daemon {

class CallerRegistry {
 public:
  // At most this many connections at once: of one process, of one user, in all.
  struct Limits {
    size_t perProcess = 16;
    size_t perUser = 384;  // leaves room for other users and root
    size_t total = 512;
  };

  void setLimits(Limits limits) {
    std::lock_guard lock(mutex_);
    limits_ = limits;
  }

  // The caller behind a new connection with these peer credentials and the start
  // time of the peer's process (ProcessStartTime), counted against its limits;
  // nothing when a limit is reached. A peer whose process the daemon cannot see (its
  // pid is 0 outside the daemon's PID namespace, or it is gone) is a caller of its own
  // for that one connection.
  std::optional<Caller> admit(const ucred& peer, std::optional<unsigned long long> started);
  // One of the caller's connections ended; true when it was the caller's last.
  bool release(const Caller& caller);

 private:
  using ProcessKey = std::pair<pid_t, unsigned long long>;  // pid, start time
  struct Process {
    CallerId id = 0;
    size_t connections = 0;
  };

  Limits limits_;
  std::mutex mutex_;
  // Shared by the daemon's sockets, so that no two callers anywhere get one id.
  static inline std::atomic<CallerId> nextId_{1};
  std::map<ProcessKey, Process> processes_;
  std::map<CallerId, ProcessKey> keys_;  // the processes known by pid and start time
  std::map<uid_t, size_t> perUser_;
  size_t total_ = 0;
};

// When the kernel started the process, in clock ticks since boot (field 22 of
// /proc/PID/stat); nothing when it cannot be read.
std::optional<unsigned long long> ProcessStartTime(pid_t pid);

}  // namespace vkey::daemon
