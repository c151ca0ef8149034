// The fingerprint match worker of the authentication window: its thread, the flag and
// wake that stop it, and the texts it posts to the window's message text.
//
// The worker never waits for the UI thread: its text changes and its close go through
// a UiPoster taken on the UI thread when it starts. Stop waits for it without a time
// limit, which is safe because every call it makes into the key is bounded.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/toolkit/UiPoster.h"

class CFPDev;

namespace toolkit {
class CControlUI;
}

namespace logon {

class MatchWorker {
 public:
  /// `session` (not owned) is the window's; the worker never connects it.
  explicit MatchWorker(CFPDev* session) : session_(session) {}
  /// Stops the worker and joins its thread.
  ~MatchWorker() { Stop(); }
  MatchWorker(const MatchWorker&) = delete;
  MatchWorker& operator=(const MatchWorker&) = delete;

  /// Starts a worker that posts through `poster` into `msgText` (UI thread); a worker
  /// that ended on its own is collected first.
  void Start(toolkit::UiPoster poster, toolkit::CControlUI* msgText);
  /// Clears the running flag, wakes any pause and waits, without a time limit, for the
  /// worker. Any thread; stops are serialised.
  void Stop();
  /// UI thread: a mode switch; texts posted by an earlier worker are dropped from now.
  void NextGeneration() { ++generation_; }
  /// Whether the worker thread is executing.
  bool IsActive() const { return active_.load(); }

 private:
  class Sink;
  void FPMatchThread(toolkit::UiPoster poster, toolkit::CControlUI* msgText,
                     std::uint64_t generation);
  // Sleeps up to `ms` milliseconds; wakes at once when the worker is asked to stop.
  // Returns whether the worker should go on.
  bool PauseWhileRunning(int ms);

  CFPDev* session_;
  // The worker runs while the flag is true; clearing it (under wakeMutex_, with a
  // notify) asks it to stop and wakes any pause at once.
  std::atomic<bool> running_{true};
  std::atomic<bool> active_{false};
  std::mutex wakeMutex_;
  std::condition_variable wake_;
  // Serialises stops: the UI thread and the removal worker may both stop the worker.
  std::mutex stopMutex_;
  // Bumped on the UI thread by every mode switch; read there by the posted texts.
  std::uint64_t generation_ = 0;
  std::thread thread_;
};

}  // namespace logon
