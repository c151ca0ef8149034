#include "MorvaneToolForWBF/pam/InterruptWatch.h"

#include <atomic>

namespace pam_morvane {
namespace {

// A signal handler may only touch a lock-free atomic; the wait reads it between the
// key's bounded waits (a quarter of a second each).
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int) {
  g_interrupted.store(true);
}

}  // namespace

InterruptWatch::InterruptWatch() {
  g_interrupted.store(false);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  installed_ = ::sigaction(SIGINT, &action, &previous_) == 0;
  // A program that ignores Ctrl+C keeps ignoring it.
  if (installed_ && previous_.sa_handler == SIG_IGN) {
    ::sigaction(SIGINT, &previous_, nullptr);
    installed_ = false;
  }
}

InterruptWatch::~InterruptWatch() {
  if (installed_) ::sigaction(SIGINT, &previous_, nullptr);
}

bool InterruptWatch::Interrupted() const {
  return g_interrupted.load();
}

}  // namespace pam_morvane
