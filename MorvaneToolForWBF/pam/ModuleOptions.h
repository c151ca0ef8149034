// The module's options, as written after its name in a PAM service file, parsed in
// one place into one structure, each with its default (man pam_morvane).
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "MorvaneToolForWBF/pam/RegistrationFile.h"

namespace pam_morvane {

inline constexpr const char* kDefaultSocket = "/run/vkey/vkeyd.sock";
inline constexpr const char* kDefaultServiceUser = "vkeyd";

struct ModuleOptions {
  std::string authFile = kDefaultRegistrationFile;  // authfile=
  std::string socket = kDefaultSocket;              // socket=: the machine's daemon
  std::string serviceUser = kDefaultServiceUser;    // service_user=: who may serve it
  std::chrono::seconds timeout{30};                 // timeout=: the wait for a finger
  unsigned maxTries = 3;                            // max_tries=: misses before MAXTRIES
  bool debug = false;                               // debug: the steps, not only refusals
  std::string debugFile;                            // debug_file=: log here, not syslog
  // Options that could not be read, for the log; their defaults stay.
  std::vector<std::string> ignored;
};

ModuleOptions ParseOptions(int argc, const char** argv);

}  // namespace pam_morvane
