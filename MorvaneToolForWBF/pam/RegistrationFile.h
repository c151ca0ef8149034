// The registration file on disk: read only when root alone can have written it, and
// changed only by replacing it whole.
#pragma once

#include <string>
#include <vector>

#include "MorvaneToolForWBF/pam/Registration.h"

namespace pam_morvane {

inline constexpr const char* kDefaultRegistrationFile = "/etc/morvane/login-keys";

enum class ReadStatus { Ok, Missing, Unsafe, Malformed, Unreadable };

struct RegistrationFile {
  ReadStatus status = ReadStatus::Unreadable;
  std::vector<Registration> entries;
  std::string error;  // a sentence for the log when status is not Ok
};

// Reads path when it is a regular file owned by root and writable by no group or
// other user, reached without following a symbolic link at its last step; anything
// else is refused with a reason, as is a malformed file (Registration.h).
RegistrationFile ReadRegistrationFile(const std::string& path);

// Adds entry to path, replacing an earlier line of the same user and key: the new file
// is written beside it (mode 0644), synced and renamed over it, so a reader sees the
// old or the new file whole. Makes the folder (0755) when missing. Only root may do
// this, since only a root-owned file is read. Empty on success, else why not.
std::string AddRegistration(const std::string& path, const Registration& entry);

}  // namespace pam_morvane
