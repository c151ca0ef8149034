#include "vkey/daemon/HangUpWatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace vkey::daemon {

HangUpWatcher::HangUpWatcher(std::function<void(CallerId)> onHangUp)
    : onHangUp_(std::move(onHangUp)), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (wakeFd_) thread_ = std::thread([this] { run(); });
}

HangUpWatcher::~HangUpWatcher() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake();
  if (thread_.joinable()) thread_.join();
}

HangUpWatcher::Watch::~Watch() {
  if (owner_) owner_->remove(id_);
}

HangUpWatcher::Watch HangUpWatcher::watch(int connectionFd, CallerId caller) {
  if (!wakeFd_) return Watch(nullptr, 0);
  UniqueFd copy(::fcntl(connectionFd, F_DUPFD_CLOEXEC, 0));
  if (!copy) return Watch(nullptr, 0);
  uint64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    id = nextId_++;
    entries_[id] = Entry{std::move(copy), caller, false};
  }
  wake();
  return Watch(this, id);
}

void HangUpWatcher::remove(uint64_t id) {
  {
    std::lock_guard lock(mutex_);
    entries_.erase(id);
  }
  wake();
}

void HangUpWatcher::wake() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeFd_.get(), &one, sizeof one);
}

void HangUpWatcher::run() {
  std::vector<pollfd> fds;
  std::vector<uint64_t> ids;
  for (;;) {
    fds.assign(1, pollfd{wakeFd_.get(), POLLIN, 0});
    ids.assign(1, 0);
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      for (const auto& [id, entry] : entries_) {
        if (entry.reported) continue;
        fds.push_back({entry.fd.get(), POLLRDHUP, 0});
        ids.push_back(id);
      }
    }
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) {
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t n = ::read(wakeFd_.get(), &count, sizeof count);
    }
    std::vector<CallerId> gone;
    {
      std::lock_guard lock(mutex_);
      for (size_t i = 1; i < fds.size(); ++i) {
        if ((fds[i].revents & (POLLRDHUP | POLLHUP | POLLERR)) == 0) continue;
        // An entry removed while poll ran is no longer of interest.
        const auto it = entries_.find(ids[i]);
        if (it == entries_.end() || it->second.reported) continue;
        it->second.reported = true;
        gone.push_back(it->second.caller);
      }
    }
    for (const CallerId caller : gone) onHangUp_(caller);
  }
}

}  // namespace vkey::daemon
