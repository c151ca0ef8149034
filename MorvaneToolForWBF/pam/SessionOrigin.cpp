/*
 * Looks for signs that a login comes from another machine, first in the host name PAM was given,
 * then in logind's record of the session. The first sign found is returned as a sentence, and an
 * empty string means none was found.
 */
#include "MorvaneToolForWBF/pam/SessionOrigin.h"

#include <security/pam_appl.h>
#include <systemd/sd-login.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace pam_morvane {

bool IsRemoteHost(const char* rhost) {
  // Null and empty both count as no host given.
  if (!rhost || !*rhost) return false;
  for (const char* local : {"localhost", "localhost.localdomain", "127.0.0.1", "::1"}) {
    if (std::strcmp(rhost, local) == 0) return false;
  }
  return true;
}

std::string RemoteSession(pam_handle_t* pamh) {
  const void* item = nullptr;
  if (pam_get_item(pamh, PAM_RHOST, &item) == PAM_SUCCESS && item &&
      IsRemoteHost(static_cast<const char*>(item))) {
    return std::string("the request comes from the host ") + static_cast<const char*>(item);
  }
  // The logind session of this process (from its cgroup): sudo or su in an SSH login.
  char* session = nullptr;
  // 0 means the calling process. A process outside any session gives an error and counts as not
  // remote.
  if (sd_pid_get_session(0, &session) < 0 || !session) return {};
  const bool remote = sd_session_is_remote(session) > 0;
  std::string why = remote ? std::string("logind's session ") + session + " is remote" : "";
  // The caller owns the string libsystemd allocated; why already holds its own copy of the name.
  std::free(session);
  return why;
}

}  // namespace pam_morvane
