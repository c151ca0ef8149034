#include "vkey/client/EventSubscription.h"

#include <poll.h>

#include <cerrno>

#include "vkey/protocol/Frame.h"

namespace vkey::client {

EventSubscription::EventSubscription(Client& client, std::chrono::milliseconds answerWait) {
  ConnectError err;
  Connection conn = client.connect(err);
  if (!conn.valid()) return;
  const Reply reply = conn.call(proto::Op::Subscribe, {}, answerWait);
  if (reply.delivered && reply.code == 0) conn_ = std::move(conn);
}

EventSubscription::EventSubscription(Client& client, AnswerLater) {
  ConnectError err;
  Connection conn = client.connect(err);
  if (!conn.valid() || !conn.send(proto::Op::Subscribe, {})) return;
  conn_ = std::move(conn);
  answerPending_ = true;
}

EventSubscription::Wait EventSubscription::next(proto::DeviceEvent& event,
                                                std::chrono::milliseconds timeout) {
  if (!conn_.valid()) return Wait::Closed;
  pollfd p{conn_.fd(), POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, timeout.count() < 0 ? -1 : static_cast<int>(timeout.count()));
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) return Wait::Timeout;
  proto::Frame frame;
  if (ready < 0 || proto::readFrame(conn_.fd(), frame) != proto::IoResult::Ok) {
    conn_ = Connection();
    return Wait::Closed;
  }
  if (answerPending_) {
    // The subscription's answer: a code of 0, then the events.
    proto::Reader answer(frame.payload);
    if (frame.op != proto::Op::Subscribe || frame.payload.size() < 4 || answer.u32() != 0) {
      conn_ = Connection();
      return Wait::Closed;
    }
    answerPending_ = false;
    return next(event, std::chrono::milliseconds(0));
  }
  if (frame.op != proto::Op::Event) {
    conn_ = Connection();
    return Wait::Closed;
  }
  proto::Reader r(frame.payload);
  proto::decode(r, event);
  if (!r.finish()) {
    conn_ = Connection();
    return Wait::Closed;
  }
  return Wait::Event;
}

}  // namespace vkey::client
