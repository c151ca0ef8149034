// Starts a vkeyd of its own for tests and benchmarks: on a private socket and state
// folder, waited for until it serves, stopped (or killed) and waited for at the end,
// its output kept in a log file when asked. No test framework: the C++ tests, the
// integration tests of the daemon's start-up and the benchmarks all use it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace vkey::harness {

struct DaemonOptions {
  std::string program;  // the vkeyd to run
  std::string socketPath;
  std::string stateDir;
  std::vector<std::string> extraArgs;

  // Where its standard output and error go: empty keeps the caller's, otherwise the
  // file is created (or truncated), e.g. "/dev/null" to discard them.
  std::string logPath;

  // It counts as started once a socket file of its own is in place: vkeyd puts it
  // there only when it listens on it.
  std::chrono::milliseconds startLimit = std::chrono::seconds(10);

  long openFiles = 0;  // > 0: the child's limit of open descriptors
  // >= 0: the child runs as that user and group (needs root). It runs a copy of the
  // program in a folder of its own that every user can reach, since the build folder
  // may lie in a private one (a clone in root's home).
  int runAs = -1;
};

// One vkeyd child process.
class Daemon {
 public:
  Daemon() = default;
  ~Daemon() { stop(); }
  Daemon(const Daemon&) = delete;
  Daemon& operator=(const Daemon&) = delete;

  // Starts it and waits until it is ready; false when it could not be started, ended,
  // or was not ready within the limit (then it is killed).
  bool start(const DaemonOptions& options);
  void stop();  // SIGTERM, then wait
  void kill();  // SIGKILL, then wait
  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0; }

  // What it wrote so far to its log file; empty without one.
  std::string log() const;

 private:
  void endWith(int signal);

  pid_t pid_ = -1;
  std::string logPath_;
  std::string programCopyFolder_;  // removed once the child is gone
};

// A fresh folder under /tmp named after `prefix`, removed with everything in it when
// the object goes. Empty path when it could not be made.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// CPU time (user + system) that the process has used so far, in seconds; -1 when its
// record cannot be read.
double processCpuSeconds(pid_t pid);

// Copies `program` into a fresh folder under /tmp that every user may enter and run
// from (0755). Returns the copy's path, and the folder in `folder` for the caller to
// remove; empty when the copy could not be made.
std::string reachableCopy(const std::string& program, std::string& folder);

}  // namespace vkey::harness
