#include "vkey/client/DaemonLauncher.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>
#include <vector>

#include "vkey/protocol/Paths.h"

extern char** environ;

namespace vkey::client {

std::string daemonBesideThisModule() {
  Dl_info info{};
  // The address of this very function names the module that contains it.
  if (::dladdr(reinterpret_cast<void*>(&daemonBesideThisModule), &info) == 0 ||
      info.dli_fname == nullptr) {
    return {};
  }
  std::string module = info.dli_fname;
  if (module.find('/') == std::string::npos) {
    // A program started through PATH reports its bare name; ask the kernel.
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    module.assign(buf, static_cast<size_t>(n));
  }
  return proto::parentFolder(module) + "/vkeyd";
}

bool startDaemon(const std::string& daemonPath, const std::string& socketPath,
                 const std::string& stateDir, std::chrono::milliseconds wait) {
  if (daemonPath.empty() || ::access(daemonPath.c_str(), X_OK) != 0) return false;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  // The daemon must not hold the caller's terminal or output pipes open.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);

  const std::string waitMs = std::to_string(wait.count());
  std::vector<std::string> args = {daemonPath,    "--background", "--socket",           socketPath,
                                   "--state-dir", stateDir,       "--ready-timeout-ms", waitMs};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, daemonPath.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return false;

  // The launched process forks the daemon and exits once the socket is served or
  // its own wait has run out, so this wait is bounded too.
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + wait + std::chrono::seconds(2);
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vkey::client
