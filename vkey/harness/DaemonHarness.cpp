/*
 * Runs a daemon as a child process and follows it through its socket file. A start ends any
 * earlier child, forks and execs the program, then polls until a new socket appears, the child
 * exits or the time limit passes. Both ways of ending it share one routine that signals the child,
 * reaps it and removes the copied program, if there was one. The free helpers make that copy and
 * read a process's CPU time.
 */
#include "vkey/harness/DaemonHarness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace vkey::harness {

namespace {

using Clock = std::chrono::steady_clock;

// The socket file's inode, or 0 without one.
ino_t socketInode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) ? st.st_ino : 0;
}

}  // namespace

bool Daemon::start(const DaemonOptions& options) {
  // Ends an earlier child and removes its program copy, so one object can be started again and
  // again.
  stop();
  std::string program = options.program;
  if (options.runAs >= 0) {
    program = reachableCopy(options.program, programCopyFolder_);
    if (program.empty()) return false;
  }
  std::vector<std::string> args = {program, "--socket", options.socketPath, "--state-dir",
                                   options.stateDir};
  args.insert(args.end(), options.extraArgs.begin(), options.extraArgs.end());
  // These pointers lead into the strings of args, which must not change from here on. The array is
  // built before the fork because allocating in the child would not be async-signal-safe.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int logFd = -1;
  if (!options.logPath.empty()) {
    // Opened before the fork, with the caller's rights, so a child under another user can still
    // write to it. The copies dup2 makes on 1 and 2 lack the close-on-exec flag and survive the
    // exec.
    logFd = ::open(options.logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (logFd < 0) return false;
  }
  logPath_ = options.logPath;

  // Taken before the fork; later, the new child's socket could be mistaken for the stale one.
  const ino_t staleInode = socketInode(options.socketPath);
  // The child only calls async-signal-safe functions: the caller may have threads.
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (options.openFiles > 0) {
      const rlimit limit{static_cast<rlim_t>(options.openFiles),
                         static_cast<rlim_t>(options.openFiles)};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
    }
    // The group goes first: once setuid has given up root, setgid would be refused.
    if (options.runAs >= 0 && (::setgid(options.runAs) != 0 || ::setuid(options.runAs) != 0))
      ::_exit(126);
    if (logFd >= 0) {
      ::dup2(logFd, 1);
      ::dup2(logFd, 2);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (logFd >= 0) ::close(logFd);
  if (pid < 0) return false;
  pid_ = pid;

  // A socket file left by a daemon that was killed is no sign of this one.
  const auto deadline = Clock::now() + options.startLimit;
  while (Clock::now() < deadline) {
    // With a stale inode of 812, the loop waits while the path shows 812 or nothing and reports
    // success at 813.
    const ino_t inode = socketInode(options.socketPath);
    if (inode != 0 && inode != staleInode) return true;
    int status = 0;
    // This call has reaped the child, so its pid may be reused; clearing pid_ keeps endWith() from
    // signalling a stranger.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill();
  return false;
}

void Daemon::endWith(int signal) {
  if (pid_ > 0) {
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  // Done even without a child, since a failed start can leave its copy behind.
  if (!programCopyFolder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(programCopyFolder_, ec);
    programCopyFolder_.clear();
  }
}

void Daemon::stop() {
  endWith(SIGTERM);
}

void Daemon::kill() {
  endWith(SIGKILL);
}

std::string Daemon::log() const {
  if (logPath_.empty()) return {};
  std::ifstream in(logPath_, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TempFolder::TempFolder(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  // mkdtemp replaces the X's in pattern itself, so pattern then holds the real name.
  if (::mkdtemp(pattern.data())) path_ = pattern;
}

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string reachableCopy(const std::string& program, std::string& folder) {
  namespace fs = std::filesystem;
  std::string pattern = "/tmp/vkey-exec-XXXXXX";
  if (!::mkdtemp(pattern.data())) return {};
  folder = pattern;
  const fs::path copy = fs::path(folder) / fs::path(program).filename();
  std::error_code ec;
  fs::copy_file(program, copy, ec);
  if (!ec) {
    // mkdtemp makes the folder 0700, which would shut out the user the child runs as.
    fs::permissions(folder,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    ec);
  }
  if (!ec) {
    fs::permissions(copy,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    ec);
  }
  if (ec) {
    fs::remove_all(folder, ec);
    folder.clear();
    return {};
  }
  return copy.string();
}

double processCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  // The name may itself hold spaces and brackets, so the last one counts: in "42 (a) b) S 1" the
  // fields start at S.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  // Fields after the name start at 3 (state); utime and stime are 14 and 15.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  // Clock ticks to seconds: 150 + 50 ticks at 100 a second give 2.0.
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace vkey::harness
