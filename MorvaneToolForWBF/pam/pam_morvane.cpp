// pam_morvane.so: the PAM entry points. Each is a thin guard around the flow: nothing
// throws across the C interface, and an exception is a failure to authenticate, never a
// success or PAM_IGNORE.
#include <security/pam_modules.h>

#include <exception>

#include "MorvaneToolForWBF/pam/LoginFlow.h"
#include "MorvaneToolForWBF/pam/ModuleOptions.h"

extern "C" {

PAM_EXTERN int pam_sm_authenticate(pam_handle_t* pamh, int /*flags*/, int argc, const char** argv) {
  try {
    return pam_morvane::AuthenticateWithFinger(pamh, pam_morvane::ParseOptions(argc, argv));
  } catch (...) {
    return PAM_AUTHINFO_UNAVAIL;
  }
}

// The module sets no credentials of its own.
PAM_EXTERN int pam_sm_setcred(pam_handle_t* /*pamh*/, int /*flags*/, int /*argc*/,
                              const char** /*argv*/) {
  return PAM_SUCCESS;
}

}  // extern "C"
