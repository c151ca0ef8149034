// The window's one enrolment worker: its thread, its stop flag enrolRunning, the
// framework session a login capture may be waiting in, and what tests watch. Starting,
// cancelling and joining happen here only, so that no page can start a second worker or
// leave a flag behind.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "platform/winbio/WinBio.h"

class EnrolmentWorker {
 public:
  using CancelCapture =
      std::function<void(std::atomic<bool>& running, std::atomic<WINBIO_SESSION_HANDLE>& session)>;

  ~EnrolmentWorker() { Join(); }

  /// Joins any previous worker, then runs `body` on a new thread with the flags set;
  /// both flags clear when the body returns.
  void Start(std::function<void()> body);
  /// Waits for the worker thread, if any, to end.
  void Join();
  /// Asks the worker to stop: through `cancelCapture` when given (it also cancels a
  /// waiting login capture), else by clearing the flag.
  void Cancel(const CancelCapture& cancelCapture);

  bool HasThread() const { return enrolThread.joinable(); }
  // True from a worker's start until its very last step.
  bool Active() const { return workerActive.load(); }
  std::atomic<bool>& Running() { return enrolRunning; }
  std::atomic<WINBIO_SESSION_HANDLE>& WbfSession() { return wbfSession; }
  // Touches of the running encryption enrolment whose lift the worker has seen.
  std::atomic<int>& LiftsSeen() { return liftsSeen; }
  int LiftsSeen() const { return liftsSeen.load(); }

 private:
  std::atomic<bool> enrolRunning{false};
  std::atomic<bool> workerActive{false};
  std::atomic<int> liftsSeen{0};
  std::atomic<WINBIO_SESSION_HANDLE> wbfSession{0};
  std::thread enrolThread;
};
