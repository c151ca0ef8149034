// Ctrl+C while the module waits for a finger: the wait ends and the login falls through
// to the password. The program's own SIGINT handling is put back afterwards.
#pragma once

#include <signal.h>

namespace pam_morvane {

class InterruptWatch {
 public:
  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  bool Interrupted() const;

 private:
  struct sigaction previous_ {};
  bool installed_ = false;
};

}  // namespace pam_morvane
