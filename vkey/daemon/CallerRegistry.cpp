#include "vkey/daemon/CallerRegistry.h"

#include <fstream>
#include <sstream>
#include <string>

namespace vkey::daemon {

std::optional<unsigned long long> ProcessStartTime(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // The name (field 2) may hold spaces and parentheses: count from its last ')'.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  for (int i = 3; i <= 22; ++i) {
    if (!(fields >> field)) return std::nullopt;
  }
  try {
    return std::stoull(field);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<Caller> CallerRegistry::admit(const ucred& peer,
                                            std::optional<unsigned long long> started) {
  std::lock_guard lock(mutex_);
  if (total_ >= limits_.total || perUser_[peer.uid] >= limits_.perUser) return std::nullopt;
  Caller caller;
  caller.uid = peer.uid;
  caller.pid = peer.pid;
  if (started && peer.pid > 0) {
    Process& process = processes_[{peer.pid, *started}];
    if (process.connections >= limits_.perProcess) return std::nullopt;
    if (process.id == 0) {
      process.id = nextId_++;
      keys_.emplace(process.id, ProcessKey{peer.pid, *started});
    }
    ++process.connections;
    caller.id = process.id;
  } else {
    caller.id = nextId_++;
  }
  ++perUser_[peer.uid];
  ++total_;
  return caller;
}

bool CallerRegistry::release(const Caller& caller) {
  std::lock_guard lock(mutex_);
  bool last = true;
  if (const auto key = keys_.find(caller.id); key != keys_.end()) {
    const auto process = processes_.find(key->second);
    last = process == processes_.end() || --process->second.connections == 0;
    if (last) {
      if (process != processes_.end()) processes_.erase(process);
      keys_.erase(key);
    }
  }
  if (const auto user = perUser_.find(caller.uid); user != perUser_.end() && --user->second == 0) {
    perUser_.erase(user);
  }
  if (total_ > 0) --total_;
  return last;
}

}  // namespace vkey::daemon
