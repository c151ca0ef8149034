#include "vkey/panel/DaemonWatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>

#include "vkey/client/EventSubscription.h"
#include "vkey/protocol/Wire.h"

namespace vkey::panel {

namespace {

constexpr uint64_t kStopCount = uint64_t{1} << 32;

}  // namespace

DaemonWatcher::DaemonWatcher(client::ClientOptions options, bool startDaemon, Callbacks callbacks,
                             std::chrono::milliseconds interval)
    : options_(std::move(options)),
      startDaemon_(startDaemon),
      callbacks_(std::move(callbacks)),
      interval_(interval),
      wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  thread_ = std::thread([this] { run(); });
}

DaemonWatcher::~DaemonWatcher() {
  const uint64_t stop = kStopCount;
  [[maybe_unused]] const ssize_t n = ::write(wakeFd_.get(), &stop, sizeof stop);
  thread_.join();
}

void DaemonWatcher::refreshSoon() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeFd_.get(), &one, sizeof one);
}

bool DaemonWatcher::waitForWork(int subscriptionFd) {
  pollfd fds[2] = {{wakeFd_.get(), POLLIN, 0}, {subscriptionFd, POLLIN, 0}};
  const nfds_t count = subscriptionFd >= 0 ? 2 : 1;
  int ready;
  do {
    ready = ::poll(fds, count, static_cast<int>(interval_.count()));
  } while (ready < 0 && errno == EINTR);
  if (fds[0].revents & POLLIN) {
    uint64_t value = 0;
    if (::read(wakeFd_.get(), &value, sizeof value) == sizeof value && value >= kStopCount) {
      stopping_ = true;
    }
  }
  return !stopping_;
}

void DaemonWatcher::report(uint32_t code, std::vector<proto::KeyStatus> keys) {
  if (code != 0) {
    online_ = false;
    lastEncoded_.clear();
    if (!reportedOffline_ && callbacks_.offline) callbacks_.offline();
    reportedOffline_ = true;
    return;
  }
  proto::Writer w;
  proto::encodeList(w, keys);
  const bool changed = !online_ || w.data() != lastEncoded_;
  online_ = true;
  reportedOffline_ = false;
  if (!changed) return;
  lastEncoded_ = w.take();
  if (callbacks_.keys) callbacks_.keys(std::move(keys));
}

void DaemonWatcher::run() {
  client::ClientOptions quiet = options_;
  quiet.startDaemon = false;
  client::Client client(quiet);
  bool firstAttempt = true;
  while (!stopping_) {
    std::unique_ptr<client::EventSubscription> events;
    if (firstAttempt && startDaemon_) {
      client::Client starter(options_);
      events = std::make_unique<client::EventSubscription>(starter);
    } else {
      events = std::make_unique<client::EventSubscription>(client);
    }
    firstAttempt = false;
    if (!events->valid()) {
      report(client::kNoDaemon, {});
      waitForWork(-1);
      continue;
    }
    // Subscribed: read the status now, then on every event, wake-up or interval.
    while (!stopping_) {
      std::vector<proto::KeyStatus> keys;
      // The panel drives the key: it reads the sensor from the control side.
      const uint32_t code = client.controlStatus(keys);
      report(code, std::move(keys));
      if (code != 0) break;
      if (!waitForWork(events->fd())) break;
      proto::DeviceEvent event;
      // Drain what arrived; the status read above the next turn covers it.
      auto got = events->next(event, std::chrono::milliseconds(0));
      while (got == client::EventSubscription::Wait::Event) {
        got = events->next(event, std::chrono::milliseconds(0));
      }
      if (got == client::EventSubscription::Wait::Closed) {
        report(client::kNoDaemon, {});
        break;
      }
    }
  }
}

}  // namespace vkey::panel
