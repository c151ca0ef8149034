// Which processes a listening socket serves, judged from what the kernel reports about
// the connecting process (its uid, gid and groups when it connected), never from
// anything the peer sends.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace vkey::daemon {

struct PeerCredentials {
  pid_t pid = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // supplementary groups
};

// The credentials of the process at the other end of a connected Unix socket.
std::optional<PeerCredentials> peerCredentials(int fd);

class PeerAdmission {
 public:
  // Root and the processes of one user (the per-user daemon: its own user).
  static PeerAdmission rootAndUser(uid_t user);
  // Root and the members of the groups (primary or supplementary); root only without.
  static PeerAdmission rootAndGroups(std::vector<gid_t> groups);

  bool admits(const PeerCredentials& peer) const;

 private:
  std::optional<uid_t> user_;
  std::vector<gid_t> groups_;
};

// A group given by name or number; nothing when no such group exists.
std::optional<gid_t> groupByName(const std::string& nameOrNumber);

}  // namespace vkey::daemon
