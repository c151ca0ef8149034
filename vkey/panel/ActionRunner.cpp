#include "vkey/panel/ActionRunner.h"

namespace vkey::panel {

ActionRunner::ActionRunner() : thread_([this] { run(); }) {}

ActionRunner::~ActionRunner() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_one();
  thread_.join();
}

void ActionRunner::post(std::function<void()> action) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(action));
  }
  wake_.notify_one();
}

void ActionRunner::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    std::function<void()> action = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    action();
    lock.lock();
  }
}

}  // namespace vkey::panel
