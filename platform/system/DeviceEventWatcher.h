// The thread that follows the key daemon's plug and unplug events for device
// notifications. It holds no registrations; it hands each event to a callback.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "vkey/protocol/Messages.h"

namespace platform {

class DeviceEventWatcher {
 public:
  using OnEvent = std::function<void(const vkey::proto::DeviceEvent&)>;

  // Starts the thread and returns once its first subscription has been tried (so an
  // event that happens after the start is seen whenever the daemon runs). Without a
  // daemon it retries every little while until stopped.
  DeviceEventWatcher(std::string socketPath, OnEvent onEvent);
  // Stops the thread without waiting for any event; called on the watcher thread
  // itself (from the callback) the thread is left to end on its own.
  ~DeviceEventWatcher();
  DeviceEventWatcher(const DeviceEventWatcher&) = delete;
  DeviceEventWatcher& operator=(const DeviceEventWatcher&) = delete;

 private:
  struct Run;
  std::shared_ptr<Run> run_;
};

}  // namespace platform
