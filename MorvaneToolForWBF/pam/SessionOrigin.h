// Whether the person being authenticated sits at this machine: a finger on a key plugged
// in here proves nothing about someone connected from elsewhere. Told by PAM_RHOST and
// by logind, never by environment variables a remote caller could set.
#pragma once

#include <security/pam_modules.h>

#include <string>

namespace pam_morvane {

// A remote host name: set, and not this machine's loopback names.
bool IsRemoteHost(const char* rhost);

// Why the session is remote (for the log), or empty when it is local or cannot be told.
std::string RemoteSession(pam_handle_t* pamh);

}  // namespace pam_morvane
