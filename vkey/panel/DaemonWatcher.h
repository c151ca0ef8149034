// Follows the daemon on a thread of its own: subscribes to its plug and unplug
// events, reads the keys' full status on every event and at a short interval (PIN,
// records and the sensor have no events), and reports only what changed. When the
// daemon goes away it reports that once and tries again until it is back.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "vkey/client/Client.h"
#include "vkey/protocol/Messages.h"
#include "vkey/protocol/UniqueFd.h"
#include "vkey/protocol/WipedBytes.h"

namespace vkey::panel {

class DaemonWatcher {
 public:
  struct Callbacks {
    // The keys as they are now; called on connecting and on every change.
    std::function<void(std::vector<proto::KeyStatus>)> keys;
    // The daemon cannot be reached (called once per outage).
    std::function<void()> offline;
  };

  // The callbacks run on the watcher's thread; they must only hand the data on.
  // With `startDaemon` the first attempt starts vkeyd when none answers; later
  // attempts never do, so a daemon stopped on purpose stays stopped.
  DaemonWatcher(client::ClientOptions options, bool startDaemon, Callbacks callbacks,
                std::chrono::milliseconds interval = std::chrono::milliseconds(400));
  ~DaemonWatcher();
  DaemonWatcher(const DaemonWatcher&) = delete;
  DaemonWatcher& operator=(const DaemonWatcher&) = delete;

  // Reads the status now instead of at the next interval. Any thread.
  void refreshSoon();

 private:
  void run();
  // Waits for the subscription, a wake-up or the interval; false when stopping.
  bool waitForWork(int subscriptionFd);
  void report(uint32_t code, std::vector<proto::KeyStatus> keys);

  client::ClientOptions options_;
  bool startDaemon_;
  Callbacks callbacks_;
  std::chrono::milliseconds interval_;
  UniqueFd wakeFd_;  // eventfd: 1 wakes the loop, a large count stops it
  bool stopping_ = false;
  bool online_ = false;
  bool reportedOffline_ = false;
  proto::WipedBytes lastEncoded_;
  std::thread thread_;
};

}  // namespace vkey::panel
