// Waiting for a key to be plugged in or pulled out, from vkeyd's event stream, and
// cancelling that wait from another thread.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "vkey/client/EventSubscription.h"
#include "vkey/skf/Library.h"
#include "vkey/skf/TokenEntries.h"

namespace vkey::skf::entries {

namespace {

// The stream stays open from the first wait on, so that an event between two waits
// is not lost; an event whose name did not fit the caller's buffer is kept for the
// next call.
struct EventWaiter {
  std::mutex mutex;  // one waiter at a time reads the stream
  std::unique_ptr<client::EventSubscription> stream;
  bool pending = false;
  proto::DeviceEvent pendingEvent;
  int cancelFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::mutex cancelMutex;
  uint64_t cancelGeneration = 0;
};

EventWaiter& waiter() {
  static EventWaiter* const instance = new EventWaiter;  // lives as long as the library
  return *instance;
}

uint64_t cancelGeneration() {
  std::lock_guard lock(waiter().cancelMutex);
  return waiter().cancelGeneration;
}

ULONG deliver(const proto::DeviceEvent& event, LPSTR name, ULONG* nameLen, ULONG* kind) {
  const std::string& text = event.key.interfaceName;
  if (*nameLen < text.size() + 1 || name == nullptr) {
    *nameLen = static_cast<ULONG>(text.size() + 1);
    return SAR_BUFFER_TOO_SMALL;
  }
  std::memcpy(name, text.c_str(), text.size() + 1);
  *nameLen = static_cast<ULONG>(text.size() + 1);
  *kind = event.kind == proto::EventKind::Arrival ? SKF_DEV_EVENT_ARRIVAL : SKF_DEV_EVENT_REMOVAL;
  return SAR_OK;
}

}  // namespace

ULONG WaitForDevEvent(LPSTR szDevName, ULONG* pulDevNameLen, ULONG* pulEvent) {
  return guarded([&]() -> ULONG {
    if (pulDevNameLen == nullptr || pulEvent == nullptr) return SAR_INVALIDPARAMERR;
    EventWaiter& w = waiter();
    const uint64_t generation = cancelGeneration();
    std::lock_guard lock(w.mutex);
    if (w.pending) {
      const ULONG code = deliver(w.pendingEvent, szDevName, pulDevNameLen, pulEvent);
      if (code == SAR_OK) w.pending = false;
      return code;
    }
    for (;;) {
      if (!w.stream || !w.stream->valid()) {
        w.stream = std::make_unique<client::EventSubscription>(daemon());
        if (!w.stream->valid()) return SAR_DEVICE_REMOVED;
      }
      pollfd fds[2] = {{w.stream->fd(), POLLIN, 0}, {w.cancelFd, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;  // interrupted by a signal
      if (fds[1].revents & POLLIN) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(w.cancelFd, &count, sizeof count);
        if (cancelGeneration() != generation) return SAR_NOT_EVENTERR;
      }
      if (fds[0].revents == 0) continue;
      proto::DeviceEvent event;
      const auto got = w.stream->next(event, std::chrono::milliseconds(0));
      if (got == client::EventSubscription::Wait::Closed) {
        w.stream.reset();  // the daemon went away: subscribe again
        return SAR_DEVICE_REMOVED;
      }
      if (got != client::EventSubscription::Wait::Event) continue;
      const ULONG code = deliver(event, szDevName, pulDevNameLen, pulEvent);
      if (code == SAR_BUFFER_TOO_SMALL) {
        w.pending = true;
        w.pendingEvent = event;
      }
      return code;
    }
  });
}

ULONG CancelWaitForDevEvent() {
  return guarded([&]() -> ULONG {
    EventWaiter& w = waiter();
    {
      std::lock_guard lock(w.cancelMutex);
      ++w.cancelGeneration;
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(w.cancelFd, &one, sizeof one);
    return SAR_OK;
  });
}

}  // namespace vkey::skf::entries
