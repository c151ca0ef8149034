// What follows the key daemon's plug and unplug events for device notifications. It
// holds no registrations; it hands each event to a callback. It runs on a thread of its
// own, or, given an event loop, on that loop without a thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/system/DeviceEventLoop.h"
#include "vkey/protocol/Messages.h"

namespace platform {

class DeviceEventWatcher {
 public:
  using OnEvent = std::function<void(const vkey::proto::DeviceEvent&)>;

  // Starts following and returns once the first subscription has been tried (so an
  // event that happens after the start is seen whenever the daemon runs). Without a
  // daemon it retries every little while until ended. With a usable `loop` the first
  // subscription is made here, on the loop's thread, and the events are read there.
  DeviceEventWatcher(std::string socketPath, OnEvent onEvent, const DeviceEventLoop& loop = {});
  // Stops without waiting for any event; ended from its own callback, the thread is
  // left to end on its own. A watcher on a loop ended elsewhere is let go on the loop.
  ~DeviceEventWatcher();
  DeviceEventWatcher(const DeviceEventWatcher&) = delete;
  DeviceEventWatcher& operator=(const DeviceEventWatcher&) = delete;

 private:
  struct Feed;
  struct Run;
  struct LoopRun;
  std::shared_ptr<Run> run_;
  std::shared_ptr<LoopRun> onLoop_;
};

}  // namespace platform
