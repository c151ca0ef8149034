// Runs the panel's requests to the daemon one after another on a thread of its own,
// so a slow daemon (or a tap's pause) never holds up the window.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vkey::panel {

class ActionRunner {
 public:
  ActionRunner();
  // Finishes the request under way, drops the rest.
  ~ActionRunner();
  ActionRunner(const ActionRunner&) = delete;
  ActionRunner& operator=(const ActionRunner&) = delete;

  void post(std::function<void()> action);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vkey::panel
