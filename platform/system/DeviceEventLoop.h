// An event loop, as the device notifications see one.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

// An event loop that follows the daemon's event stream in place of a thread: a program
// with a user interface has one running anyway, and a second thread costs its start.
struct DeviceEventLoop {
  // Calls `readable` on the loop's thread whenever `fd` has data or was closed by the
  // other end, until the returned handle is released.
  std::function<std::shared_ptr<void>(int fd, std::function<void()> readable)> watch;
  // Calls `due` once on the loop's thread after `delay`, unless the returned handle is
  // released first.
  std::function<std::shared_ptr<void>(std::chrono::milliseconds delay, std::function<void()> due)>
      after;
  // Runs `work` on the loop's thread soon; callable from any thread.
  std::function<void(std::function<void()> work)> post;
  // Whether the caller runs on the loop's thread. The loop serves the watchers made
  // there; one made elsewhere runs on a thread of its own.
  std::function<bool()> onLoopThread;

  bool Usable() const { return watch && after && post && onLoopThread && onLoopThread(); }
};

}  // namespace platform
