// Runs vkeyd (or vkey) with its own arguments and environment and collects what it
// says, for the tests of how the daemon starts, refuses and limits itself.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "vkey/harness/DaemonHarness.h"

namespace vkey::test {

struct RunResult {
  int exitCode = -1;   // -2: still running when the wait ran out (then it was stopped)
  std::string output;  // standard output and error together
};

// Runs program args[0] with args, the process's environment changed by env (an empty
// value removes the variable), and waits at most `wait`.
RunResult runOnce(const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env = {},
                  std::chrono::milliseconds wait = std::chrono::seconds(10));

// A started vkeyd of the test's own, stopped (SIGTERM, then waited for) at the end.
class OwnDaemon {
 public:
  // Starts vkeyd on socket and stateDir with extra arguments; openFiles > 0 lowers its
  // limit of open descriptors; runAs >= 0 runs it as that user (needs root). Waits until
  // the socket file exists.
  bool start(const std::string& socket, const std::string& stateDir,
             const std::vector<std::string>& extra = {}, long openFiles = 0, int runAs = -1);
  void stop() { daemon_.stop(); }
  pid_t pid() const { return daemon_.pid(); }

 private:
  harness::Daemon daemon_;
};

// CPU time (user + system) the process has used so far, in seconds.
inline double cpuSeconds(pid_t pid) {
  return harness::processCpuSeconds(pid);
}

}  // namespace vkey::test
