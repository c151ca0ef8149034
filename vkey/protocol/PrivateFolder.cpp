#include "vkey/protocol/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "vkey/protocol/Paths.h"

namespace vkey::proto {

namespace {

std::string describe(const std::string& folder, FolderRole role) {
  return (role == FolderRole::State ? "the state folder " : "the socket folder ") + folder;
}

std::string whereElse(FolderRole role) {
  return role == FolderRole::State
             ? "set VKEY_STATE_DIR (or --state-dir) to a private folder"
             : "set VKEY_SOCKET (or --socket) to a socket in a private folder";
}

std::string octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// What is wrong with the folder lstat described; empty when it is ours and private.
std::string problemOf(const std::string& folder, const struct stat& st, FolderRole role) {
  const std::string name = describe(folder, role);
  if (S_ISLNK(st.st_mode)) {
    return name + " is a symbolic link; vkeyd does not follow it: remove the link, or " +
           whereElse(role);
  }
  if (!S_ISDIR(st.st_mode)) return name + " is not a folder; " + whereElse(role);
  if (st.st_uid != ::geteuid()) {
    return name + " belongs to another user (uid " + std::to_string(st.st_uid) +
           "), so vkeyd does not use it; remove it, or " + whereElse(role);
  }
  if (role == FolderRole::MachineSocket && (st.st_mode & 022) != 0) {
    return name + " is writable by other users (mode " + octal(st.st_mode) +
           "); vkeyd changes no folder it did not make: chmod 755 " + folder;
  }
  if (role != FolderRole::MachineSocket && (st.st_mode & 077) != 0) {
    return name + " is open to other users (mode " + octal(st.st_mode) +
           "); vkeyd uses only a private folder and changes no folder it did not make: chmod 700 " +
           folder + ", or " + whereElse(role);
  }
  return {};
}

}  // namespace

bool usePrivateFolder(const std::string& folder, FolderRole role, std::string& error) {
  if (folder.empty()) {
    error = describe(folder, role) + " is not named";
    return false;
  }
  bool made = ::mkdir(folder.c_str(), 0700) == 0;
  if (!made && errno == ENOENT) {
    std::error_code ec;
    std::filesystem::create_directories(parentFolder(folder), ec);
    made = ::mkdir(folder.c_str(), 0700) == 0;
  }
  if (made) {
    // The umask may have taken bits from the folder just made; it is ours to set.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      ::fchmod(fd, role == FolderRole::MachineSocket ? 0755 : 0700);
      ::close(fd);
    }
  }
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) {
    error = describe(folder, role) + " cannot be created: " + std::strerror(errno);
    return false;
  }
  error = problemOf(folder, st, role);
  return error.empty();
}

std::string privateFolderProblem(const std::string& folder, FolderRole role) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return {};
  return problemOf(folder, st, role);
}

}  // namespace vkey::proto
