// Ctrl+C and termination requests, taken by one thread that waits in sigwait. While a
// cancel action is set, a request runs it (an enrolment then ends on its own thread);
// otherwise the terminal is restored and the process ends as refused by the user.
#pragma once

#include <functional>

namespace cli {

/// Blocks SIGINT and SIGTERM in the calling thread (and every thread started after)
/// and starts the waiting thread. Call first in main, before any other thread exists.
void StartInterruptWatcher();
/// Stops the waiting thread.
void StopInterruptWatcher();

/// Sets the action a request runs instead of ending the process; cleared when the
/// returned guard goes.
class CancelAction {
 public:
  explicit CancelAction(std::function<void()> action);
  ~CancelAction();
  CancelAction(const CancelAction&) = delete;
  CancelAction& operator=(const CancelAction&) = delete;
};

}  // namespace cli
