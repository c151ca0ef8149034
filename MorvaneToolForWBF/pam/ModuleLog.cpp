#include "MorvaneToolForWBF/pam/ModuleLog.h"

#include <fcntl.h>
#include <security/pam_ext.h>
#include <syslog.h>
#include <unistd.h>

#include "vkey/protocol/UniqueFd.h"

namespace pam_morvane {

void ModuleLog::Write(bool debug, const std::string& line) const {
  if (file_.empty()) {
    pam_syslog(pamh_, debug ? LOG_DEBUG : LOG_NOTICE, "%s", line.c_str());
    return;
  }
  vkey::UniqueFd fd(
      ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return;
  const std::string text = "pam_morvane: " + line + "\n";
  // One write per line, so lines of concurrent logins do not interleave.
  [[maybe_unused]] const ssize_t n = ::write(fd.get(), text.data(), text.size());
}

}  // namespace pam_morvane
