// One authentication: the user's registered keys, a touch asked for through the
// conversation, and a proof checked against the registration. Answers a PAM code:
// PAM_SUCCESS only after a verified proof; PAM_AUTH_ERR after a finger that is none of
// the user's and no success; PAM_MAXTRIES after max_tries such fingers;
// PAM_AUTHINFO_UNAVAIL whenever the finger cannot be used at all (no key, no daemon, no
// registration or record, the key pulled out, the wait over, Ctrl+C, a remote session),
// so that a stack can fall through to the password.
#pragma once

#include <security/pam_modules.h>

#include "MorvaneToolForWBF/pam/ModuleOptions.h"

namespace pam_morvane {

int AuthenticateWithFinger(pam_handle_t* pamh, const ModuleOptions& options);

}  // namespace pam_morvane
