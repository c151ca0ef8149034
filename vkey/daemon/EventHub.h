// Fans plug and unplug events out to the connections that subscribed to them.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "vkey/protocol/Messages.h"
#include "vkey/protocol/UniqueFd.h"

namespace vkey::daemon {

// One subscriber's queue; its eventfd becomes readable when events wait.
class EventQueue {
 public:
  EventQueue();
  bool valid() const { return static_cast<bool>(wake_); }
  int wakeFd() const { return wake_.get(); }
  void push(const proto::DeviceEvent& event);
  // Takes every waiting event and clears the wake-up.
  std::vector<proto::DeviceEvent> drain();

 private:
  // A subscriber that stops reading must not make the daemon grow without bound.
  static constexpr size_t kMaxQueued = 256;
  std::mutex mutex_;
  std::deque<proto::DeviceEvent> events_;
  UniqueFd wake_;
};

class EventHub {
 public:
  std::shared_ptr<EventQueue> subscribe();
  void unsubscribe(const std::shared_ptr<EventQueue>& queue);
  void publish(const proto::DeviceEvent& event);

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<EventQueue>> queues_;
};

}  // namespace vkey::daemon
