// One daemon per state folder. The daemon holds a lock on "vkeyd.lock" inside the
// folder for its whole life and writes into that file who it is and where it listens,
// so that a second daemon can say who holds the folder, and a client that finds no
// daemon on its own socket can reach the one that serves the keys.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "vkey/protocol/UniqueFd.h"

namespace vkey::proto {

struct StateHolder {
  long pid = 0;            // 0 when the holder has not written its record yet
  std::string socketPath;  // where it listens; empty when not known
};

std::string stateLockPath(const std::string& stateDir);

class StateFolderLock {
 public:
  enum class Outcome { Taken, Held, Failed };

  // Takes the folder's lock without waiting. Held: another process has it, and
  // holder says what its record says. Failed: error says why.
  Outcome take(const std::string& stateDir, StateHolder& holder, std::string& error);
  // Writes this daemon's record into the lock file.
  bool announce(pid_t pid, const std::string& socketPath);

 private:
  UniqueFd fd_;
};

// The daemon that holds the folder, as its record says; nothing when no process
// holds the lock. Only looks: it takes no lock, so it never stands in a daemon's way.
std::optional<StateHolder> stateFolderHolder(const std::string& stateDir);

// The same, but only for a folder that the daemon itself would use: private and this
// user's own, not reached through a symbolic link. Anyone could write a record into
// another folder, to send clients (and the PIN they send) to a socket of their own.
std::optional<StateHolder> trustedStateFolderHolder(const std::string& stateDir);

}  // namespace vkey::proto
