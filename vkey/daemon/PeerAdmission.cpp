#include "vkey/daemon/PeerAdmission.h"

#include <grp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

namespace vkey::daemon {

std::optional<PeerCredentials> peerCredentials(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return std::nullopt;
  PeerCredentials peer{cred.pid, cred.uid, cred.gid, {}};
  // The groups the peer had when it connected; the kernel says how much room they need.
  std::vector<gid_t> groups(32);
  for (int attempt = 0; attempt < 2; ++attempt) {
    socklen_t bytes = static_cast<socklen_t>(groups.size() * sizeof(gid_t));
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, groups.data(), &bytes) == 0) {
      groups.resize(bytes / sizeof(gid_t));
      peer.groups = std::move(groups);
      return peer;
    }
    if (errno != ERANGE) return std::nullopt;
    groups.resize(bytes / sizeof(gid_t) + 1);
  }
  return std::nullopt;
}

PeerAdmission PeerAdmission::rootAndUser(uid_t user) {
  PeerAdmission a;
  a.user_ = user;
  return a;
}

PeerAdmission PeerAdmission::rootAndGroups(std::vector<gid_t> groups) {
  PeerAdmission a;
  a.groups_ = std::move(groups);
  return a;
}

bool PeerAdmission::admits(const PeerCredentials& peer) const {
  if (peer.uid == 0) return true;
  if (user_ && peer.uid == *user_) return true;
  return std::any_of(groups_.begin(), groups_.end(), [&](gid_t group) {
    return peer.gid == group ||
           std::find(peer.groups.begin(), peer.groups.end(), group) != peer.groups.end();
  });
}

std::optional<gid_t> groupByName(const std::string& nameOrNumber) {
  if (nameOrNumber.empty()) return std::nullopt;
  unsigned long number = 0;
  const char* end = nameOrNumber.data() + nameOrNumber.size();
  const auto [stop, ec] = std::from_chars(nameOrNumber.data(), end, number);
  if (ec == std::errc() && stop == end) {
    if (number >= static_cast<gid_t>(-1)) return std::nullopt;  // (gid_t)-1 names no group
    return static_cast<gid_t>(number);
  }
  if (const group* g = ::getgrnam(nameOrNumber.c_str())) return g->gr_gid;
  return std::nullopt;
}

}  // namespace vkey::daemon
