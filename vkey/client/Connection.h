// One connection to vkeyd: a stream socket that carries one request at a time.
#pragma once

#include <sys/types.h>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vkey/protocol/Ops.h"
#include "vkey/protocol/UniqueFd.h"
#include "vkey/protocol/WipedBytes.h"

namespace vkey::client {

enum class ConnectError { None, NoSocket, Refused, WrongPeer, Failed };

struct Reply {
  bool delivered = false;  // false: the daemon could not be reached or broke off
  bool sent = false;       // the request left this process (it may have been applied)
  uint32_t code = 0;       // the result code when delivered
  proto::WipedBytes body;  // the fields after the code (may hold words)
};

// Whether the daemon behind a socket may be given PINs and words: one running as this
// user or as root, or the machine's daemon, whose service account owns the socket's
// folder inside a folder of root's that no one else may write in.
bool trustedDaemon(const std::string& socketPath, uid_t daemonUid);

class Connection {
 public:
  // Connects to the socket, waiting at most connectWait while the daemon's queue of
  // new connections is full; the daemon must be one trustedDaemon() accepts.
  static Connection open(const std::string& socketPath, ConnectError& err,
                         std::chrono::milliseconds connectWait = std::chrono::seconds(2));

  Connection() = default;
  bool valid() const { return static_cast<bool>(fd_); }
  int fd() const { return fd_.get(); }

  // Sends one request and waits for its response, at most replyTimeout.
  Reply call(proto::Op op, std::span<const uint8_t> payload,
             std::chrono::milliseconds replyTimeout);

  // Sends one frame without waiting for an answer.
  bool send(proto::Op op, std::span<const uint8_t> payload);

 private:
  explicit Connection(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

}  // namespace vkey::client
