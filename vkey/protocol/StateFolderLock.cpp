#include "vkey/protocol/StateFolderLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "vkey/protocol/PrivateFolder.h"

namespace vkey::proto {

namespace {

// An open-file-description lock: tied to this open file, not to the process, so it
// lasts exactly as long as the daemon keeps the descriptor, and a probe from any
// process (the holder's own included) sees it.
struct flock wholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;
}

StateHolder readRecord(int fd) {
  StateHolder holder;
  char text[4200];
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return holder;
  const std::string record(text, static_cast<size_t>(n));
  const size_t firstEnd = record.find('\n');
  if (firstEnd == std::string::npos || record.back() != '\n') return holder;
  char* end = nullptr;
  const long pid = std::strtol(record.c_str(), &end, 10);
  if (end != record.c_str() + firstEnd || pid <= 0) return holder;
  holder.pid = pid;
  holder.socketPath = record.substr(firstEnd + 1, record.size() - firstEnd - 2);
  return holder;
}

}  // namespace

std::string stateLockPath(const std::string& stateDir) {
  return stateDir + "/vkeyd.lock";
}

StateFolderLock::Outcome StateFolderLock::take(const std::string& stateDir, StateHolder& holder,
                                               std::string& error) {
  const std::string path = stateLockPath(stateDir);
  fd_.reset(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd_) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return Outcome::Failed;
  }
  struct flock lock = wholeFile(F_WRLCK);
  if (::fcntl(fd_.get(), F_OFD_SETLK, &lock) == 0) return Outcome::Taken;
  const int why = errno;
  if (why == EAGAIN || why == EACCES) {
    holder = readRecord(fd_.get());
    fd_.reset();
    return Outcome::Held;
  }
  fd_.reset();
  error = "cannot lock " + path + ": " + std::strerror(why);
  return Outcome::Failed;
}

bool StateFolderLock::announce(pid_t pid, const std::string& socketPath) {
  if (!fd_) return false;
  const std::string record = std::to_string(pid) + "\n" + socketPath + "\n";
  return ::ftruncate(fd_.get(), 0) == 0 && ::pwrite(fd_.get(), record.data(), record.size(), 0) ==
                                               static_cast<ssize_t>(record.size());
}

std::optional<StateHolder> trustedStateFolderHolder(const std::string& stateDir) {
  struct stat st {};
  if (::lstat(stateDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      !privateFolderProblem(stateDir, FolderRole::State).empty()) {
    return std::nullopt;
  }
  return stateFolderHolder(stateDir);
}

std::optional<StateHolder> stateFolderHolder(const std::string& stateDir) {
  const std::string path = stateLockPath(stateDir);
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return std::nullopt;
  struct flock probe = wholeFile(F_WRLCK);
  if (::fcntl(fd.get(), F_OFD_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) {
    return std::nullopt;
  }
  return readRecord(fd.get());
}

}  // namespace vkey::proto
