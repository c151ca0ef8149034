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

  // Subscribes on a connection of its own, waiting at most `answerWait` for the
  // daemon's answer; invalid when the daemon cannot be reached or did not answer.
  explicit EventSubscription(Client& client,
                             std::chrono::milliseconds answerWait = std::chrono::seconds(5));

  // Asks for the subscription without waiting for the answer, for an event loop that
  // must not block: valid once the request is sent; next() reads the answer, once the
  // descriptor is readable, before the first event, and reports Closed for a refusal.
  struct AnswerLater {};
  EventSubscription(Client& client, AnswerLater);

  bool valid() const { return conn_.valid(); }
  // Readable when an event (or the end of the stream) is waiting, for poll loops.
  int fd() const { return conn_.fd(); }

  // Waits at most `timeout` for the next event; a negative timeout waits without limit.
  Wait next(proto::DeviceEvent& event, std::chrono::milliseconds timeout);

 private:
  Connection conn_;
  bool answerPending_ = false;
};

}  // namespace vkey::client
