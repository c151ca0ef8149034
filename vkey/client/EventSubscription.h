// A stream of plug and unplug events from vkeyd.
#pragma once

#include <chrono>
#include <memory>

#include "vkey/client/Client.h"
#include "vkey/protocol/Messages.h"

namespace vkey::client {

class EventSubscription {
 public:
  enum class Wait { Event, Timeout, Closed };

  // Subscribes on a connection of its own; invalid when the daemon cannot be reached.
  explicit EventSubscription(Client& client);

  bool valid() const { return conn_.valid(); }
  // Readable when an event (or the end of the stream) is waiting, for poll loops.
  int fd() const { return conn_.fd(); }

  // Waits at most `timeout` for the next event; a negative timeout waits without limit.
  Wait next(proto::DeviceEvent& event, std::chrono::milliseconds timeout);

 private:
  Connection conn_;
};

}  // namespace vkey::client
