// The module's log: why a login fell through to the password, for the administrator.
// It goes to the system log (facility authpriv, through pam_syslog) or, with
// debug_file=, appended to that file; never to the conversation.
#pragma once

#include <security/pam_modules.h>

#include <string>

#include "MorvaneToolForWBF/pam/ModuleOptions.h"

namespace pam_morvane {

class ModuleLog {
 public:
  ModuleLog(pam_handle_t* pamh, const ModuleOptions& options)
      : pamh_(pamh), debug_(options.debug), file_(options.debugFile) {}

  // A refusal or a fault: always written.
  void Notice(const std::string& line) const { Write(false, line); }
  // A step: written with the option debug only.
  void Debug(const std::string& line) const {
    if (debug_) Write(true, line);
  }

 private:
  void Write(bool debug, const std::string& line) const;

  pam_handle_t* pamh_;
  bool debug_;
  std::string file_;
};

}  // namespace pam_morvane
