#include "vkey/daemon/ServiceAccount.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "vkey/protocol/Paths.h"

namespace vkey::daemon {

namespace {

struct Account {
  uid_t uid = 0;
  gid_t gid = 0;
};

bool findAccount(const std::string& name, Account& out) {
  if (const passwd* pw = ::getpwnam(name.c_str())) {
    out = {pw->pw_uid, pw->pw_gid};
    return true;
  }
  // A bare number names a uid without an entry; its group is the same number.
  unsigned long number = 0;
  const char* end = name.data() + name.size();
  const auto [stop, ec] = std::from_chars(name.data(), end, number);
  if (name.empty() || ec != std::errc() || stop != end || number >= static_cast<uid_t>(-1)) {
    return false;
  }
  out = {static_cast<uid_t>(number), static_cast<gid_t>(number)};
  return true;
}

bool makeFolderFor(const AccountFolder& folder, const Account& account, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(proto::parentFolder(folder.path), ec);
  if (::mkdir(folder.path.c_str(), 0700) != 0) {
    if (errno == EEXIST) return true;
    error = "cannot make " + folder.path + ": " + std::strerror(errno);
    return false;
  }
  const int fd = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const bool given =
      fd >= 0 && ::fchown(fd, account.uid, account.gid) == 0 && ::fchmod(fd, folder.mode) == 0;
  if (fd >= 0) ::close(fd);
  if (!given) error = "cannot give " + folder.path + " to the service account";
  return given;
}

}  // namespace

bool becomeServiceAccount(const std::string& name, const std::vector<AccountFolder>& folders,
                          std::string& error) {
  Account account;
  if (!findAccount(name, account)) {
    error = "the service account " + name +
            " does not exist; make it (see the vkeyd-system unit's sysusers file) or name "
            "another with --service-user";
    return false;
  }
  if (account.uid == 0) {
    error =
        "vkeyd --system does not keep the keys as root: name an unprivileged service "
        "account with --service-user";
    return false;
  }
  for (const AccountFolder& folder : folders) {
    if (!makeFolderFor(folder, account, error)) return false;
  }
  if (::setgroups(0, nullptr) != 0 || ::setresgid(account.gid, account.gid, account.gid) != 0 ||
      ::setresuid(account.uid, account.uid, account.uid) != 0) {
    error = "cannot become the service account " + name + ": " + std::strerror(errno);
    return false;
  }
  if (::setuid(0) == 0) {
    error = "the service account " + name + " could become root again";
    return false;
  }
  // A change of credentials resets the flag: the keys' process stays undumpable.
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  return true;
}

}  // namespace vkey::daemon
