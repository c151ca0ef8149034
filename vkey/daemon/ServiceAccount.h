// The machine-wide daemon started by root (by hand, without its system unit) makes its
// folders for its service account and then runs as that account: no key is ever held
// by a root process.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vkey::daemon {

struct AccountFolder {
  std::string path;
  mode_t mode = 0700;
};

// Makes each missing folder (and its parents) and gives it to the account; a folder
// that exists is left as it is (the checks that follow as the account judge it). Then
// drops root for good: no supplementary groups, the account's gid and uid. False with
// a sentence when the account is unknown, is root, or a step fails.
bool becomeServiceAccount(const std::string& account, const std::vector<AccountFolder>& folders,
                          std::string& error);

}  // namespace vkey::daemon
