#include "vkey/daemon/SocketServer.h"

#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "common/Secrets/Wipe.h"
#include "vkey/protocol/Frame.h"
#include "vkey/protocol/Paths.h"
#include "vkey/protocol/PrivateFolder.h"

namespace vkey::daemon {

namespace {

bool fillAddress(const std::string& path, sockaddr_un& addr) {
  addr = {};
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool someoneListens(const std::string& path) {
  sockaddr_un addr;
  if (!fillAddress(path, addr)) return false;
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  return fd && ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
}

// A peer that starts a frame and stalls loses its connection after this long.
constexpr std::chrono::milliseconds kRestOfFrameWait{2000};

// After an accept that failed for want of descriptors or memory, the listening socket
// stays readable; the loop waits this long (or until a session ends) before it tries
// again, rather than spinning on it.
constexpr int kAcceptBackOffMs = 200;

bool outOfResources(int error) {
  return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

bool waitsForTheSensor(proto::Op op) {
  return op == proto::Op::FpRegister || op == proto::Op::FpMatch || op == proto::Op::EnrollCapture;
}

// The peer's credentials when this socket serves it, else nothing.
std::optional<PeerCredentials> admittedPeer(int fd, const PeerAdmission& admission) {
  std::optional<PeerCredentials> peer = peerCredentials(fd);
  if (!peer || !admission.admits(*peer)) return std::nullopt;
  return peer;
}

// Sends give up after the limit, so a peer that stops reading ends only its own
// connection, whether it waits for an answer or for events.
void limitSends(int fd, std::chrono::milliseconds limit) {
  const timeval tv{static_cast<time_t>(limit.count() / 1000),
                   static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

}  // namespace

SocketServer::SocketServer(std::string socketPath, Dispatcher& dispatcher, EventHub& events)
    : socketPath_(std::move(socketPath)),
      dispatcher_(dispatcher),
      events_(events),
      sessionEndedFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

SocketServer::~SocketServer() {
  stopAll();
  if (listenFd_ && !adopted_) ::unlink((published_ ? socketPath_ : pendingPath()).c_str());
}

SocketServer::Claim SocketServer::claim(std::chrono::milliseconds wait, std::string& error,
                                        bool publish) {
  sockaddr_un addr;
  if (!fillAddress(socketPath_, addr)) {
    error = "socket path is empty or too long";
    return Claim::Failed;
  }
  const auto folderRole =
      served_.machine ? proto::FolderRole::MachineSocket : proto::FolderRole::Socket;
  if (!proto::usePrivateFolder(proto::parentFolder(socketPath_), folderRole, error)) {
    return Claim::Failed;
  }

  Claim outcome = Claim::Owned;
  if (!takeLock(wait, true, error, outcome)) return outcome;

  // The socket is bound and listening under a name of its own before it takes the
  // served name, so whoever sees the socket file finds it served. The folder's lock
  // is ours: nobody else binds the temporary name meanwhile, and a socket file at the
  // served name was left by a daemon that died.
  const std::string pending = pendingPath();
  sockaddr_un pendingAddr;
  if (!fillAddress(pending, pendingAddr)) {
    error = "socket path is too long";
    return Claim::Failed;
  }
  ::unlink(pending.c_str());
  listenFd_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const mode_t oldMask = ::umask(0177);
  const int bound = listenFd_
                        ? ::bind(listenFd_.get(), reinterpret_cast<const sockaddr*>(&pendingAddr),
                                 sizeof pendingAddr)
                        : -1;
  ::umask(oldMask);
  if (bound != 0 || ::chmod(pending.c_str(), served_.machine ? 0666 : 0600) != 0 ||
      ::listen(listenFd_.get(), 64) != 0) {
    error = "cannot listen on " + socketPath_ + ": " + std::strerror(errno);
    ::unlink(pending.c_str());
    listenFd_.reset();
    return Claim::Failed;
  }
  if (publish && !this->publish(error)) return Claim::Failed;
  return Claim::Owned;
}

bool SocketServer::publish(std::string& error) {
  if (adopted_ || published_) return true;
  if (::rename(pendingPath().c_str(), socketPath_.c_str()) != 0) {
    error = "cannot listen on " + socketPath_ + ": " + std::strerror(errno);
    ::unlink(pendingPath().c_str());
    listenFd_.reset();
    return false;
  }
  published_ = true;
  return true;
}

bool SocketServer::takeLock(std::chrono::milliseconds wait, bool yieldToListener,
                            std::string& error, Claim& outcome) {
  // The lock lives as long as its holder: whoever holds it is a live daemon.
  const std::string lockPath = socketPath_ + ".lock";
  lockFd_.reset(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lockFd_) {
    error = "cannot open " + lockPath + ": " + std::strerror(errno);
    outcome = Claim::Failed;
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (::flock(lockFd_.get(), LOCK_EX | LOCK_NB) != 0) {
    if (yieldToListener && someoneListens(socketPath_)) {
      outcome = Claim::OtherDaemon;
      return false;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      error = "another daemon holds " + lockPath + " but does not answer";
      outcome = Claim::Failed;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

SocketServer::Claim SocketServer::adopt(UniqueFd listening, std::chrono::milliseconds wait,
                                        std::string& error) {
  sockaddr_un addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(listening.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
      addr.sun_family != AF_UNIX || len <= offsetof(sockaddr_un, sun_path) ||
      addr.sun_path[0] == '\0') {
    error = "the passed socket has no path";
    return Claim::Failed;
  }
  // The manager's socket is the one served, whatever --socket says.
  socketPath_.assign(addr.sun_path, strnlen(addr.sun_path, sizeof addr.sun_path));
  Claim outcome = Claim::Owned;
  // Our own socket answers at that path, so a listener there is no reason to yield.
  if (!takeLock(wait, false, error, outcome)) return outcome;
  listenFd_ = std::move(listening);
  adopted_ = true;
  return Claim::Owned;
}

void SocketServer::run(int stopFd) {
  bool backingOff = false;
  for (;;) {
    pollfd fds[3] = {{stopFd, POLLIN, 0},
                     {sessionEndedFd_.get(), POLLIN, 0},
                     {backingOff ? -1 : listenFd_.get(), POLLIN, 0}};
    const int ready = ::poll(fds, 3, backingOff ? kAcceptBackOffMs : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) break;
    if (fds[1].revents != 0) {
      eventfd_t ended = 0;
      ::eventfd_read(sessionEndedFd_.get(), &ended);
    }
    // Finished sessions give their descriptors back before the next accept needs one.
    reapFinished();
    if (backingOff) {
      backingOff = false;
      continue;
    }
    if ((fds[2].revents & POLLIN) == 0) continue;
    UniqueFd fd(::accept4(listenFd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!fd) {
      backingOff = outOfResources(errno);
      continue;
    }
    startSession(std::move(fd));
  }
  stopAll();
}

void SocketServer::startSession(UniqueFd fd) {
  const std::optional<PeerCredentials> cred = admittedPeer(fd.get(), served_.admission);
  if (!cred) return;
  ucred peer{};
  peer.pid = cred->pid;
  peer.uid = cred->uid;
  peer.gid = cred->gid;
  // Over a limit the connection is closed at once: the peer reads the end of the stream.
  std::optional<Caller> caller = callers_.admit(peer, ProcessStartTime(peer.pid));
  if (!caller) return;
  caller->side = served_.side;
  caller->machine = served_.machine;
  limitSends(fd.get(), sendLimit_);
  std::lock_guard lock(sessionsMutex_);
  auto session = std::make_unique<Session>();
  session->fd = std::move(fd);
  session->caller = *caller;
  Session& s = *session;
  sessions_.push_back(std::move(session));
  try {
    s.thread = std::thread([this, &s] {
      serve(s);
      sessionEnded(s.caller);
      s.done = true;
      ::eventfd_write(sessionEndedFd_.get(), 1);
    });
  } catch (const std::system_error&) {
    sessions_.pop_back();  // no thread to spare: the connection is closed
    callers_.release(*caller);
  }
}

void SocketServer::serve(Session& session) {
  const int fd = session.fd.get();
  proto::Frame frame;
  for (;;) {
    // Between requests a connection may rest, but not for ever.
    pollfd next{fd, POLLIN, 0};
    const int ready = ::poll(&next, 1, static_cast<int>(idleLimit_.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if (proto::readFrame(fd, frame, kRestOfFrameWait) != proto::IoResult::Ok) break;
    if (frame.op == proto::Op::Subscribe) {
      if (!frame.payload.empty()) break;
      streamEvents(fd);
      break;
    }
    const Caller& caller = session.caller;
    std::optional<proto::WipedBytes> answer;
    if (waitsForTheSensor(frame.op)) {
      const HangUpWatcher::Watch watch = hangUps_.watch(fd, caller.id);
      answer = dispatcher_.handle(frame.op, frame.payload, caller);
    } else {
      answer = dispatcher_.handle(frame.op, frame.payload, caller);
    }
    // The buffer is kept for the next request: leave no PIN or words in it meanwhile.
    if (!frame.payload.empty()) secrets::Wipe(frame.payload.data(), frame.payload.size());
    if (!answer || proto::writeFrame(fd, frame.op, *answer) != proto::IoResult::Ok) break;
  }
  ::shutdown(fd, SHUT_RDWR);
}

void SocketServer::sessionEnded(const Caller& caller) {
  // The control side holds nothing for a caller; the process may still use the token.
  if (callers_.release(caller) && served_.side != proto::SocketSide::Control) {
    dispatcher_.callerGone(caller.id);
  }
}

void SocketServer::streamEvents(int fd) {
  const auto queue = events_.subscribe();
  if (!queue) return;
  const uint8_t ok[4] = {0, 0, 0, 0};
  bool open = proto::writeFrame(fd, proto::Op::Subscribe, ok) == proto::IoResult::Ok;
  while (open) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {queue->wakeFd(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // A subscriber only listens: input, a hang-up or an error ends the stream.
    if (fds[0].revents != 0) break;
    if (fds[1].revents == 0) continue;
    for (const proto::DeviceEvent& event : queue->drain()) {
      proto::Writer w;
      proto::encode(w, event);
      if (proto::writeFrame(fd, proto::Op::Event, w.data()) != proto::IoResult::Ok) {
        open = false;
        break;
      }
    }
  }
  events_.unsubscribe(queue);
}

void SocketServer::reapFinished() {
  std::list<std::unique_ptr<Session>> finished;
  {
    std::lock_guard lock(sessionsMutex_);
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      if ((*it)->done) {
        finished.push_back(std::move(*it));
        it = sessions_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& s : finished) s->thread.join();
}

void SocketServer::stopAll() {
  std::list<std::unique_ptr<Session>> all;
  {
    std::lock_guard lock(sessionsMutex_);
    all.swap(sessions_);
  }
  // Waking every connection's read; a call waiting for the sensor ends by its bound.
  for (auto& s : all) ::shutdown(s->fd.get(), SHUT_RDWR);
  for (auto& s : all) {
    if (s->thread.joinable()) s->thread.join();
  }
}

}  // namespace vkey::daemon
