#include "platform/system/DeviceEventWatcher.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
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

// One subscription to the daemon's events, made again after the daemon went away.
struct DeviceEventWatcher::Feed {
  std::string socketPath;
  OnEvent onEvent;
  std::optional<vkey::client::Client> client;
  std::optional<vkey::client::EventSubscription> events;

  // Subscribes anew; false when the daemon cannot be reached or (when waited for) did
  // not answer in time. Without `answerWait` the answer is read with the first events,
  // so an event loop never waits for a daemon that accepts and does not answer.
  bool Subscribe(std::optional<std::chrono::milliseconds> answerWait) {
    events.reset();
    vkey::client::ClientOptions options;
    options.socketPath = socketPath;
    // Device notifications follow a daemon; starting one is the device library's job.
    options.startDaemon = false;
    options.replyTimeout = std::chrono::seconds(5);
    client.emplace(options);
    if (answerWait) {
      events.emplace(*client, *answerWait);
    } else {
      events.emplace(*client, vkey::client::EventSubscription::AnswerLater{});
    }
    if (events->valid()) return true;
    events.reset();
    return false;
  }

  int Fd() const { return events ? events->fd() : -1; }

  // Hands on every event that has arrived; false once the daemon closed the stream.
  bool ReadArrived() {
    while (events) {
      vkey::proto::DeviceEvent event;
      switch (events->next(event, std::chrono::milliseconds(0))) {
        case vkey::client::EventSubscription::Wait::Event:
          onEvent(event);
          break;
        case vkey::client::EventSubscription::Wait::Timeout:
          return true;
        case vkey::client::EventSubscription::Wait::Closed:
          events.reset();
          return false;
      }
    }
    return false;
  }
};

// State shared by the owner and the thread, so a thread left to end on its own still
// has it.
struct DeviceEventWatcher::Run {
  Feed feed;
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
    while (!stop.load()) {
      const bool subscribed = feed.Subscribe(std::chrono::seconds(5));
      MarkTried();
      if (!subscribed) {
        WaitFor(-1, kRetryWait);
        continue;
      }
      // Back to subscribing once the daemon went away.
      while (!stop.load() && WaitFor(feed.Fd(), std::chrono::milliseconds(-1)) &&
             feed.ReadArrived()) {
      }
    }
  }
};

// The same on an event loop: every step runs on the loop's thread, so nothing here is
// shared with another thread.
struct DeviceEventWatcher::LoopRun : std::enable_shared_from_this<LoopRun> {
  Feed feed;
  DeviceEventLoop loop;
  std::shared_ptr<void> watching;  // the loop's watch of the subscription
  std::shared_ptr<void> retry;     // the next try, while the daemon is away

  // The first subscription is waited for (an event after the registration is seen);
  // a later one, after the daemon went away, is not.
  void Subscribe(std::optional<std::chrono::milliseconds> answerWait) {
    watching.reset();
    if (!feed.Subscribe(answerWait)) {
      RetryLater();
      return;
    }
    std::weak_ptr<LoopRun> self = weak_from_this();
    watching = loop.watch(feed.Fd(), [self] {
      if (auto run = self.lock(); run && !run->feed.ReadArrived()) {
        run->watching.reset();
        run->RetryLater();
      }
    });
  }

  void RetryLater() {
    std::weak_ptr<LoopRun> self = weak_from_this();
    retry = loop.after(kRetryWait, [self] {
      if (auto run = self.lock()) run->Subscribe(std::nullopt);
    });
  }
};

DeviceEventWatcher::DeviceEventWatcher(std::string socketPath, OnEvent onEvent,
                                       const DeviceEventLoop& loop) {
  if (loop.Usable()) {
    onLoop_ = std::make_shared<LoopRun>();
    onLoop_->feed.socketPath = std::move(socketPath);
    onLoop_->feed.onEvent = std::move(onEvent);
    onLoop_->loop = loop;
    onLoop_->Subscribe(kFirstTryWait);
    return;
  }
  run_ = std::make_shared<Run>();
  run_->feed.socketPath = std::move(socketPath);
  run_->feed.onEvent = std::move(onEvent);
  if (!run_->wake) return;
  run_->thread = std::thread([run = run_] { run->Loop(); });
  std::unique_lock lock(run_->mutex);
  run_->firstTried.wait_for(lock, kFirstTryWait, [&] { return run_->tried; });
}

DeviceEventWatcher::~DeviceEventWatcher() {
  if (onLoop_) {
    // The watch goes before the subscription it watches, both on the loop's thread.
    auto release = [run = onLoop_] {
      run->watching.reset();
      run->retry.reset();
    };
    if (onLoop_->loop.onLoopThread()) {
      release();
    } else {
      onLoop_->loop.post(std::move(release));
    }
    return;
  }
  if (!run_ || !run_->thread.joinable()) return;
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
