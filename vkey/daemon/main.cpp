// vkeyd: hosts the software keys and serves them on a Unix socket.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vkey/daemon/ActivatedSocket.h"
#include "vkey/daemon/Dispatcher.h"
#include "vkey/daemon/EventHub.h"
#include "vkey/daemon/KeyHost.h"
#include "vkey/daemon/PeerAdmission.h"
#include "vkey/daemon/ServiceAccount.h"
#include "vkey/daemon/SocketServer.h"
#include "vkey/protocol/Paths.h"
#include "vkey/protocol/Printable.h"
#include "vkey/protocol/PrivateFolder.h"
#include "vkey/protocol/StateFolderLock.h"
#include "vkey/protocol/UniqueFd.h"

namespace {

struct Options {
  std::string socketPath;
  std::string stateDir;
  std::string factoryPin;
  std::string factoryAdminPin;
  bool background = false;
  // The machine-wide daemon: the keys of the machine, for root and a group of users.
  bool system = false;
  std::string usersGroup = "vkey";
  std::string adminGroup = "vkey-admin";
  std::string serviceUser = "vkeyd";
  long readyTimeoutMs = 5000;
  long idleLimitMs = 0;  // 0: the server's default
  long sendLimitMs = 0;  // 0: the server's default
};

void printUsage() {
  std::puts(
      "usage: vkeyd [--system [--users-group G] [--admin-group G] [--service-user U]]\n"
      "             [--socket PATH] [--state-dir DIR] [--factory-pin PIN]\n"
      "             [--factory-admin-pin PIN] [--background]\n"
      "\n"
      "Hosts the software keys and serves them on a Unix socket (the token side, for\n"
      "programs) and on a control socket beside it (NAME-control.sock: fingers on the\n"
      "sensor, plugging, new and reset keys).\n"
      "  --socket PATH       socket to serve (default: $VKEY_SOCKET, else under\n"
      "                      $XDG_RUNTIME_DIR or /tmp/vkey-UID; with --system\n"
      "                      /run/vkey/vkeyd.sock)\n"
      "  --state-dir DIR     where the keys' state files live (default: $VKEY_STATE_DIR,\n"
      "                      else $XDG_STATE_HOME/vkey or ~/.local/state/vkey; with\n"
      "                      --system /var/lib/vkey)\n"
      "  --factory-pin PIN   user PIN of new and reset keys (default: $VKEY_FACTORY_PIN,\n"
      "                      else 740352)\n"
      "  --factory-admin-pin PIN  administrator PIN of new and reset keys, and of keys\n"
      "                      saved before they had one (default: $VKEY_FACTORY_ADMIN_PIN,\n"
      "                      else 12345678)\n"
      "  --background        detach; exit 0 once the socket is served\n"
      "  --system            the machine's keys: the token socket serves root and the\n"
      "                      users group, the control socket root and the admin group\n"
      "  --users-group G     group (name or number) that may use the keys (default: vkey)\n"
      "  --admin-group G     group that may use the control socket (default: vkey-admin)\n"
      "  --service-user U    account to run as when started by root (default: vkeyd)");
}

bool parseArgs(int argc, char** argv, Options& opts) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string number;
    if (arg == "--socket") {
      if (!value(opts.socketPath)) return false;
    } else if (arg == "--state-dir") {
      if (!value(opts.stateDir)) return false;
    } else if (arg == "--factory-pin") {
      if (!value(opts.factoryPin)) return false;
    } else if (arg == "--factory-admin-pin") {
      if (!value(opts.factoryAdminPin)) return false;
    } else if (arg == "--background") {
      opts.background = true;
    } else if (arg == "--system") {
      opts.system = true;
    } else if (arg == "--users-group") {
      if (!value(opts.usersGroup)) return false;
    } else if (arg == "--admin-group") {
      if (!value(opts.adminGroup)) return false;
    } else if (arg == "--service-user") {
      if (!value(opts.serviceUser)) return false;
    } else if (arg == "--ready-timeout-ms") {
      if (!value(number)) return false;
      opts.readyTimeoutMs = std::strtol(number.c_str(), nullptr, 10);
      if (opts.readyTimeoutMs <= 0 || opts.readyTimeoutMs > 60000) return false;
    } else if (arg == "--idle-limit-ms") {
      if (!value(number)) return false;
      opts.idleLimitMs = std::strtol(number.c_str(), nullptr, 10);
      if (opts.idleLimitMs <= 0 || opts.idleLimitMs > 24 * 3600 * 1000L) return false;
    } else if (arg == "--send-limit-ms") {
      if (!value(number)) return false;
      opts.sendLimitMs = std::strtol(number.c_str(), nullptr, 10);
      if (opts.sendLimitMs <= 0 || opts.sendLimitMs > 3600 * 1000L) return false;
    } else {
      return false;
    }
  }
  return true;
}

// Detaches into a child that owns the daemon; this process only reports, through the
// exit code, whether the socket came to be served.
void detach(long readyTimeoutMs, vkey::UniqueFd& readyOut) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) std::exit(1);
  const pid_t pid = ::fork();
  if (pid < 0) std::exit(1);
  if (pid > 0) {
    ::close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    char ready = '0';
    if (::poll(&p, 1, static_cast<int>(readyTimeoutMs)) == 1) {
      if (::read(fds[0], &ready, 1) != 1) ready = '0';
    }
    std::_Exit(ready == '1' ? 0 : 1);
  }
  ::close(fds[0]);
  ::setsid();
  // Nothing of the starter's stays open behind its back: keep only the report pipe.
  if (fds[1] != 3) {
    ::dup2(fds[1], 3);
    ::close(fds[1]);
  }
  ::close_range(4, ~0u, 0);
  ::fcntl(3, F_SETFD, FD_CLOEXEC);
  readyOut.reset(3);
}

void report(vkey::UniqueFd& readyOut, bool ready) {
  if (!readyOut) return;
  const char c = ready ? '1' : '0';
  [[maybe_unused]] const ssize_t n = ::write(readyOut.get(), &c, 1);
  readyOut.reset();
}

void logToFile(const std::string& stateDir) {
  const std::string path = stateDir + "/vkeyd.log";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  ::dup2(fd, STDERR_FILENO);
  ::close(fd);
}

// Takes the state folder for this daemon's life. A holder that is just ending (its
// socket already gone) lets go within moments, so a short wait rides over a restart.
bool takeStateFolder(vkey::proto::StateFolderLock& lock, const std::string& stateDir,
                     std::string& error) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (;;) {
    vkey::proto::StateHolder holder;
    switch (lock.take(stateDir, holder, error)) {
      case vkey::proto::StateFolderLock::Outcome::Taken:
        return true;
      case vkey::proto::StateFolderLock::Outcome::Failed:
        return false;
      case vkey::proto::StateFolderLock::Outcome::Held:
        break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      const std::string who =
          holder.pid > 0 ? "vkeyd (pid " + std::to_string(holder.pid) + ")" : "another vkeyd";
      const std::string where = holder.socketPath.empty()
                                    ? std::string()
                                    : ", which serves " + vkey::proto::printable(holder.socketPath);
      error = "the state folder " + stateDir + " is in use by " + who + where +
              "; a second daemon on the same keys would undo its changes, so this one does " +
              "not start";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A group by name or number; one that does not exist is named on the error output.
std::optional<gid_t> existingGroup(const std::string& group) {
  const std::optional<gid_t> gid = vkey::daemon::groupByName(group);
  if (!gid) std::fprintf(stderr, "vkeyd: the group %s does not exist\n", group.c_str());
  return gid;
}

}  // namespace

int main(int argc, char** argv) {
  // This process holds PINs, words and private keys: no core dump of it, and no other
  // process of the user may read its memory.
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      printUsage();
      return 0;
    }
  }
  Options opts;
  if (!parseArgs(argc, argv, opts)) {
    std::fprintf(stderr, "vkeyd: bad arguments (see vkeyd --help)\n");
    return 2;
  }
  if (opts.system) {
    // The machine's places, not those a user's environment names.
    if (opts.socketPath.empty())
      opts.socketPath = std::string(vkey::proto::kMachineRuntimeDir) + "/vkeyd.sock";
    if (opts.stateDir.empty()) opts.stateDir = vkey::proto::kMachineStateDir;
  }
  if (opts.socketPath.empty()) opts.socketPath = vkey::proto::defaultSocketPath();
  if (opts.stateDir.empty()) opts.stateDir = vkey::proto::defaultStateDir();
  if (opts.factoryPin.empty()) {
    const char* pin = std::getenv("VKEY_FACTORY_PIN");
    opts.factoryPin = pin && *pin ? pin : std::string(vkey::kFactoryPin);
  }
  if (opts.factoryAdminPin.empty()) {
    const char* pin = std::getenv("VKEY_FACTORY_ADMIN_PIN");
    opts.factoryAdminPin = pin && *pin ? pin : std::string(vkey::kFactoryAdminPin);
  }

  vkey::UniqueFd readyOut;
  if (opts.background) detach(opts.readyTimeoutMs, readyOut);

  // Stop requests arrive as readable signals, never interrupting a state write.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGHUP);
  ::pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  vkey::UniqueFd stopFd(::signalfd(-1, &stopSignals, SFD_CLOEXEC));

  std::string error;
  if (opts.system && ::geteuid() == 0 &&
      !vkey::daemon::becomeServiceAccount(
          opts.serviceUser,
          {{vkey::proto::parentFolder(opts.socketPath), 0755}, {opts.stateDir, 0700}}, error)) {
    std::fprintf(stderr, "vkeyd: %s\n", error.c_str());
    report(readyOut, false);
    return 1;
  }
  if (!vkey::proto::usePrivateFolder(opts.stateDir, vkey::proto::FolderRole::State, error)) {
    std::fprintf(stderr, "vkeyd: %s\n", error.c_str());
    report(readyOut, false);
    return 1;
  }

  // Outlives the server, so the folder stays held until the socket is gone.
  vkey::proto::StateFolderLock stateLock;
  vkey::daemon::EventHub events;
  vkey::daemon::KeyHost host(opts.stateDir, opts.factoryPin, events, opts.factoryAdminPin);
  vkey::daemon::Dispatcher dispatcher(host);
  vkey::daemon::SocketServer server(opts.socketPath, dispatcher, events);
  // The control side: its path is known once the token socket is (a passed one counts).
  std::optional<vkey::daemon::SocketServer> control;
  vkey::daemon::ServedSocket tokenSide, controlSide;
  controlSide.side = vkey::proto::SocketSide::Control;
  if (opts.system) {
    tokenSide.machine = controlSide.machine = true;
    // Administrators use the keys they drive; without either group, root alone.
    std::vector<gid_t> users, admins;
    if (const auto gid = existingGroup(opts.usersGroup)) users.push_back(*gid);
    if (const auto gid = existingGroup(opts.adminGroup)) admins.push_back(*gid);
    controlSide.admission = vkey::daemon::PeerAdmission::rootAndGroups(admins);
    users.insert(users.end(), admins.begin(), admins.end());
    tokenSide.admission = vkey::daemon::PeerAdmission::rootAndGroups(users);
  }
  server.setServed(tokenSide);
  if (opts.idleLimitMs > 0) server.setIdleLimit(std::chrono::milliseconds(opts.idleLimitMs));
  if (opts.sendLimitMs > 0) server.setSendLimit(std::chrono::milliseconds(opts.sendLimitMs));

  const auto wait = std::chrono::milliseconds(opts.readyTimeoutMs);
  // Started on demand by the user's service manager: serve the socket it passes.
  vkey::UniqueFd passed = vkey::daemon::takeActivatedSocket(error);
  if (!error.empty()) {
    std::fprintf(stderr, "vkeyd: %s\n", error.c_str());
    report(readyOut, false);
    return 1;
  }
  const auto claim =
      passed ? server.adopt(std::move(passed), wait, error) : server.claim(wait, error, false);
  if (claim == vkey::daemon::SocketServer::Claim::OtherDaemon) {
    report(readyOut, true);
    return 0;
  }
  if (opts.background) logToFile(opts.stateDir);
  if (claim == vkey::daemon::SocketServer::Claim::Owned) {
    control.emplace(vkey::proto::controlSocketPath(server.socketPath()), dispatcher, events);
    control->setServed(controlSide);
    if (opts.idleLimitMs > 0) control->setIdleLimit(std::chrono::milliseconds(opts.idleLimitMs));
    // The token socket, the one clients and the service manager look for, takes its
    // name only once the control socket beside it is served too.
    if (control->claim(wait, error) != vkey::daemon::SocketServer::Claim::Owned ||
        !server.publish(error)) {
      if (error.empty()) error = "another daemon serves " + control->socketPath();
      std::fprintf(stderr, "vkeyd: %s\n", error.c_str());
      report(readyOut, false);
      return 1;
    }
  }
  if (claim == vkey::daemon::SocketServer::Claim::Failed ||
      !takeStateFolder(stateLock, opts.stateDir, error)) {
    std::fprintf(stderr, "vkeyd: %s\n", error.c_str());
    report(readyOut, false);
    return 1;
  }
  // Absolute, so that a client started from any folder finds the socket.
  std::error_code absoluteError;
  stateLock.announce(::getpid(),
                     std::filesystem::absolute(server.socketPath(), absoluteError).string());

  std::vector<std::string> problems;
  const bool loaded = host.load(problems);
  for (const std::string& p : problems) std::fprintf(stderr, "vkeyd: %s\n", p.c_str());
  if (!loaded || !stopFd) {
    report(readyOut, false);
    return 1;
  }
  report(readyOut, true);
  // Both sides end on the same stop signal: neither reads it from the descriptor.
  std::thread controlThread([&] { control->run(stopFd.get()); });
  server.run(stopFd.get());
  controlThread.join();
  return 0;
}
