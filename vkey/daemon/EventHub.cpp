#include "vkey/daemon/EventHub.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace vkey::daemon {

EventQueue::EventQueue() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void EventQueue::push(const proto::DeviceEvent& event) {
  {
    std::lock_guard lock(mutex_);
    if (events_.size() >= kMaxQueued) events_.pop_front();
    events_.push_back(event);
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wake_.get(), &one, sizeof one);
}

std::vector<proto::DeviceEvent> EventQueue::drain() {
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = ::read(wake_.get(), &count, sizeof count);
  std::lock_guard lock(mutex_);
  std::vector<proto::DeviceEvent> out(events_.begin(), events_.end());
  events_.clear();
  return out;
}

std::shared_ptr<EventQueue> EventHub::subscribe() {
  auto queue = std::make_shared<EventQueue>();
  if (!queue->valid()) return nullptr;
  std::lock_guard lock(mutex_);
  queues_.push_back(queue);
  return queue;
}

void EventHub::unsubscribe(const std::shared_ptr<EventQueue>& queue) {
  std::lock_guard lock(mutex_);
  queues_.erase(std::remove(queues_.begin(), queues_.end(), queue), queues_.end());
}

void EventHub::publish(const proto::DeviceEvent& event) {
  std::lock_guard lock(mutex_);
  for (const auto& queue : queues_) queue->push(event);
}

}  // namespace vkey::daemon
