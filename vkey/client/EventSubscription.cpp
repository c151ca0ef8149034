#include "vkey/client/EventSubscription.h"

#include <poll.h>

#include <cerrno>

#include "vkey/protocol/Frame.h"

namespace vkey::client {

EventSubscription::EventSubscription(Client& client) {
  ConnectError err;
  Connection conn = client.connect(err);
  if (!conn.valid()) return;
  const Reply reply = conn.call(proto::Op::Subscribe, {}, std::chrono::seconds(5));
  if (reply.delivered && reply.code == 0) conn_ = std::move(conn);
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
  if (ready < 0 || proto::readFrame(conn_.fd(), frame) != proto::IoResult::Ok ||
      frame.op != proto::Op::Event) {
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
