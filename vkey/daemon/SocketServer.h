// The daemon's Unix socket: one thread per connection, each carrying requests in
// turn or, after Subscribe, the event stream. A malformed frame closes only its own
// connection; a call that waits for the sensor holds up only its own connection.
// A process, and a user, may hold only part of the connections; a connection that
// carries no request for a long time, or does not read what it is sent, is closed;
// so nobody can shut the others out.
#pragma once

#include <atomic>
#include <chrono>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

#include "vkey/daemon/CallerRegistry.h"
#include "vkey/daemon/Dispatcher.h"
#include "vkey/daemon/EventHub.h"
#include "vkey/daemon/HangUpWatcher.h"
#include "vkey/daemon/PeerAdmission.h"
#include "vkey/protocol/UniqueFd.h"

namespace vkey::daemon {

// What one listening socket is for and whom it serves.
struct ServedSocket {
  proto::SocketSide side = proto::SocketSide::Token;
  // Connections of others are closed at once, before they can send anything.
  PeerAdmission admission = PeerAdmission::rootAndUser(::geteuid());
  // The machine-wide daemon's socket: in a folder its users pass through (0755) and
  // open to connect (0666), since admission goes by the peer's credentials.
  bool machine = false;
};

class SocketServer {
 public:
  enum class Claim { Owned, OtherDaemon, Failed };

  SocketServer(std::string socketPath, Dispatcher& dispatcher, EventHub& events);
  ~SocketServer();
  SocketServer(const SocketServer&) = delete;
  SocketServer& operator=(const SocketServer&) = delete;

  // Makes the socket folder (mode 0700) or checks that the existing one is private,
  // takes the folder's lock, replaces a
  // socket file left by a daemon that died, and listens (mode 0600). Yields to a live
  // daemon on the same path; waits for its lock at most `wait`.
  // With publish false the socket listens under a name of its own until publish(), so a
  // daemon that serves more than one socket shows the first only once all are served.
  Claim claim(std::chrono::milliseconds wait, std::string& error, bool publish = true);
  // Gives a claimed socket its served name; false with error when that fails.
  bool publish(std::string& error);
  // Serves a socket that is already listening, passed by the service manager. The
  // socket file is the manager's: it is neither replaced nor removed. Takes the
  // folder's lock all the same, so a daemon started by hand yields to this one.
  Claim adopt(UniqueFd listening, std::chrono::milliseconds wait, std::string& error);

  // Serves until stopFd becomes readable, then ends every connection.
  void run(int stopFd);

  // Set before claim(): the socket's side and whom it serves (default: the token side,
  // for the daemon's own user and root).
  void setServed(ServedSocket served) { served_ = std::move(served); }

  // The socket served (the manager's when adopted).
  const std::string& socketPath() const { return socketPath_; }
  // A connection waiting this long for its next request is closed. Not while a
  // call runs, however long it waits for a touch; not an event stream.
  void setIdleLimit(std::chrono::milliseconds limit) { idleLimit_ = limit; }

  // Connections of one process, of one user and in all.
  void setLimits(CallerRegistry::Limits limits) { callers_.setLimits(limits); }
  static constexpr std::chrono::minutes kDefaultIdleLimit{10};
  // A peer that takes longer than this to make room for an answer or an event loses
  // the connection.
  void setSendLimit(std::chrono::milliseconds limit) { sendLimit_ = limit; }
  static constexpr std::chrono::seconds kDefaultSendLimit{5};

 private:
  struct Session {
    UniqueFd fd;
    Caller caller;
    std::thread thread;
    std::atomic<bool> done{false};
  };

  void startSession(UniqueFd fd);
  void serve(Session& session);
  // A process whose last connection ends has gone away (or let go of the key):
  // what it left unfinished is discarded.
  void sessionEnded(const Caller& caller);
  void streamEvents(int fd);
  void reapFinished();
  void stopAll();

  // Where the socket listens until it is published.
  std::string pendingPath() const { return socketPath_ + ".new"; }

  bool takeLock(std::chrono::milliseconds wait, bool yieldToListener, std::string& error,
                Claim& outcome);

  std::string socketPath_;
  ServedSocket served_;
  bool adopted_ = false;
  bool published_ = false;
  Dispatcher& dispatcher_;
  EventHub& events_;
  // A client gone while its call waits for the sensor loses its enrolments at once.
  HangUpWatcher hangUps_{[this](CallerId caller) { dispatcher_.callHungUp(caller); }};
  UniqueFd lockFd_;
  UniqueFd listenFd_;
  // Readable once a session has ended: its descriptor can be reused, so the accept
  // loop reaps it at once rather than at the next connection.
  UniqueFd sessionEndedFd_;
  std::chrono::milliseconds idleLimit_ = kDefaultIdleLimit;
  std::chrono::milliseconds sendLimit_ = kDefaultSendLimit;
  std::mutex sessionsMutex_;
  std::list<std::unique_ptr<Session>> sessions_;
  CallerRegistry callers_;
};

}  // namespace vkey::daemon
