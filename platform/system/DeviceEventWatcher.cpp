#include "platform/system/DeviceEventWatcher.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "vkey/client/Client.h"
#include "vkey/client/EventSubscription.h"
#include "vkey/protocol/UniqueFd.h"

namespace platform {

namespace {

// How long the watcher waits before it tries the daemon again.
constexpr std::chrono::milliseconds kRetryWait{500};
// The longest a start waits for the first subscription.
constexpr std::chrono::seconds kFirstTryWait{3};

}  // namespace

// State shared by the owner and the thread, so a thread left to end on its own still
// has it.
struct DeviceEventWatcher::Run {
  std::string socketPath;
  OnEvent onEvent;
  vkey::UniqueFd wake{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
  std::atomic<bool> stop{false};
  std::thread thread;

  std::mutex mutex;
  std::condition_variable firstTried;
  bool tried = false;

  void MarkTried() {
    std::lock_guard lock(mutex);
    if (tried) return;
    tried = true;
    firstTried.notify_all();
  }

  // Waits for the wake-up or for `timeout` (negative: no limit), also watching `fd`
  // when it is valid. Returns true when `fd` became readable.
  bool WaitFor(int fd, std::chrono::milliseconds timeout) {
    pollfd fds[2] = {{wake.get(), POLLIN, 0}, {fd, POLLIN, 0}};
    const nfds_t count = fd >= 0 ? 2 : 1;
    int ready;
    do {
      ready = ::poll(fds, count, timeout.count() < 0 ? -1 : static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    if (stop.load()) return false;
    return ready > 0 && count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  }

  void Loop() {
    vkey::client::ClientOptions options;
    options.socketPath = socketPath;
    // Device notifications follow a daemon; starting one is the device library's job.
    options.startDaemon = false;
    options.replyTimeout = std::chrono::seconds(5);
    while (!stop.load()) {
      vkey::client::Client client(options);
      vkey::client::EventSubscription events(client);
      MarkTried();
      if (!events.valid()) {
        WaitFor(-1, kRetryWait);
        continue;
      }
      while (!stop.load()) {
        if (!WaitFor(events.fd(), std::chrono::milliseconds(-1))) break;
        vkey::proto::DeviceEvent event;
        const auto got = events.next(event, std::chrono::milliseconds(0));
        if (got == vkey::client::EventSubscription::Wait::Event) {
          onEvent(event);
        } else if (got == vkey::client::EventSubscription::Wait::Closed) {
          break;  // the daemon went away: subscribe again once it is back
        }
      }
    }
  }
};

DeviceEventWatcher::DeviceEventWatcher(std::string socketPath, OnEvent onEvent)
    : run_(std::make_shared<Run>()) {
  run_->socketPath = std::move(socketPath);
  run_->onEvent = std::move(onEvent);
  if (!run_->wake) return;
  run_->thread = std::thread([run = run_] { run->Loop(); });
  std::unique_lock lock(run_->mutex);
  run_->firstTried.wait_for(lock, kFirstTryWait, [&] { return run_->tried; });
}

DeviceEventWatcher::~DeviceEventWatcher() {
  if (!run_->thread.joinable()) return;
  run_->stop.store(true);
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(run_->wake.get(), &one, sizeof(one));
  if (run_->thread.get_id() == std::this_thread::get_id()) {
    run_->thread.detach();
  } else {
    run_->thread.join();
  }
}

}  // namespace platform
