// Notices a client that goes away while one of its calls waits for the sensor. The
// waiting call itself cannot see it (it sleeps inside the key), so a thread of its
// own polls the sockets of waiting calls for a hang-up and reports the caller: its
// enrolments can then end at once instead of taking the next person's touch.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "vkey/core/VirtualKey.h"
#include "vkey/protocol/UniqueFd.h"

namespace vkey::daemon {

class HangUpWatcher {
 public:
  // onHangUp runs on the watcher's thread, at most once per watch.
  explicit HangUpWatcher(std::function<void(CallerId)> onHangUp);
  ~HangUpWatcher();
  HangUpWatcher(const HangUpWatcher&) = delete;
  HangUpWatcher& operator=(const HangUpWatcher&) = delete;

  // Watches a connection for as long as the returned object lives.
  class Watch {
   public:
    Watch(HangUpWatcher* owner, uint64_t id) : owner_(owner), id_(id) {}
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

   private:
    HangUpWatcher* owner_;
    uint64_t id_;
  };
  Watch watch(int connectionFd, CallerId caller);

 private:
  struct Entry {
    UniqueFd fd;  // a duplicate: the connection's own descriptor may close meanwhile
    CallerId caller = 0;
    bool reported = false;
  };

  void run();
  void wake();
  void remove(uint64_t id);

  std::function<void(CallerId)> onHangUp_;
  UniqueFd wakeFd_;
  std::mutex mutex_;
  std::map<uint64_t, Entry> entries_;
  uint64_t nextId_ = 1;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vkey::daemon
