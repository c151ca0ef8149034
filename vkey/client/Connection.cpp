#include "vkey/client/Connection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "vkey/protocol/Frame.h"
#include "vkey/protocol/Paths.h"
#include "vkey/protocol/Wire.h"

namespace vkey::client {

bool trustedDaemon(const std::string& socketPath, uid_t daemon) {
  if (daemon == ::getuid() || daemon == 0) return true;
  // Folders of the machine's daemon: its socket folder is its own and open to no other
  // writer, and sits in a folder of root's that no one else may write in, so only root
  // (or the service manager) can have made it for that account.
  const auto ownedBy = [](const std::string& folder, uid_t owner) {
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == owner &&
           (st.st_mode & 022) == 0;
  };
  const std::string folder = proto::parentFolder(socketPath);
  return folder.starts_with('/') && ownedBy(folder, daemon) &&
         ownedBy(proto::parentFolder(folder), 0);
}

Connection Connection::open(const std::string& socketPath, ConnectError& err,
                            std::chrono::milliseconds connectWait) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (socketPath.empty() || socketPath.size() >= sizeof addr.sun_path) {
    err = ConnectError::Failed;
    return {};
  }
  std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) {
    err = ConnectError::Failed;
    return {};
  }
  // A daemon that has stopped accepting fills its backlog; then a blocking connect
  // would wait for ever, so the wait for room is bounded.
  const auto deadline = std::chrono::steady_clock::now() + connectWait;
  int rc;
  for (;;) {
    rc = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    if (rc == 0 || (errno != EINTR && errno != EAGAIN)) break;
    if (errno == EAGAIN) {
      if (std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (rc == 0) {
    const int flags = ::fcntl(fd.get(), F_GETFL);
    ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  } else {
    err = errno == ENOENT         ? ConnectError::NoSocket
          : errno == ECONNREFUSED ? ConnectError::Refused
                                  : ConnectError::Failed;
    return {};
  }
  // PINs and key material go over this socket: talk only to our own daemon or the
  // machine's.
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
      !trustedDaemon(socketPath, cred.uid)) {
    err = ConnectError::WrongPeer;
    return {};
  }
  err = ConnectError::None;
  return Connection(std::move(fd));
}

bool Connection::send(proto::Op op, std::span<const uint8_t> payload) {
  return fd_ && proto::writeFrame(fd_.get(), op, payload) == proto::IoResult::Ok;
}

Reply Connection::call(proto::Op op, std::span<const uint8_t> payload,
                       std::chrono::milliseconds replyTimeout) {
  Reply reply;
  if (!send(op, payload)) {
    fd_.reset();
    return reply;
  }
  reply.sent = true;
  pollfd p{fd_.get(), POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, static_cast<int>(replyTimeout.count()));
  } while (ready < 0 && errno == EINTR);
  proto::Frame frame;
  if (ready <= 0 || proto::readFrame(fd_.get(), frame) != proto::IoResult::Ok || frame.op != op ||
      frame.payload.size() < 4) {
    // A late or broken answer would desynchronise the stream: drop the socket.
    fd_.reset();
    return reply;
  }
  proto::Reader r(frame.payload);
  reply.code = r.u32();
  reply.body.assign(frame.payload.begin() + 4, frame.payload.end());
  reply.delivered = true;
  return reply;
}

}  // namespace vkey::client
