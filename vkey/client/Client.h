// The client of vkeyd, used by libSKF, the biometric-framework and system
// stand-ins, and the vkey command. Every operation returns the key's 32-bit result
// code; kNoDaemon when the daemon cannot be reached.
//
// A Client may be used from several threads at once: each call borrows its own
// connection, so a call waiting for a touch never holds up a stop or a cancel.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vkey/client/Connection.h"
#include "vkey/protocol/Messages.h"
#include "vkey/protocol/Wire.h"

namespace vkey::client {

// The daemon cannot be reached, or broke off before answering (or answered with a
// malformed body). Outside every code space the key answers with.
inline constexpr uint32_t kNoDaemon = 0xE0000001u;

struct ClientOptions {
  // Empty: VKEY_SOCKET, else the machine's daemon when it answers to this user, else
  // the user's own daemon at the XDG default.
  std::string socketPath;
  std::string stateDir;     // empty: VKEY_STATE_DIR or the XDG default
  bool startDaemon = true;  // start vkeyd when no daemon answers
  std::string daemonPath;   // empty: vkeyd beside this module
  std::chrono::milliseconds startWait{5000};
  std::chrono::milliseconds replyTimeout{15000};
};

struct PinInfo {
  uint32_t maxRetries = 0;
  uint32_t remaining = 0;
  bool isDefault = false;
};

// SM2 public key: X then Y, 32 bytes each, big-endian.
using PublicKey = std::array<uint8_t, proto::kPublicKeySize>;

// The daemon's two sockets: programs use the token side; fingers, plugging, new and
// reset keys and the finger resting on the sensor are on the control side, beside it.
enum class Channel { Token, Control };

// An object the daemon holds for this process (TokenClient.h); 0 is none.
using ObjectId = uint64_t;

class Client {
 public:
  explicit Client(ClientOptions options = {});
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  const std::string& socketPath() const { return options_.socketPath; }
  std::string controlSocketPath() const;
  // The machine's daemon answered when this client chose its socket: it is not started
  // on demand, and no user's state folder leads elsewhere.
  bool machineDaemon() const { return machine_; }
  const std::string& stateDir() const { return options_.stateDir; }

  // Why no daemon could be reached, in a sentence for a person: a folder that cannot
  // be used, or the daemon that holds the keys' state folder and does not answer.
  std::string whyUnreachable(Channel channel = Channel::Token) const;

  // Which daemon answers on a channel: the user's own or the machine's.
  uint32_t hello(Channel channel, proto::DaemonMode& mode);

  // ---- keys and device access -------------------------------------------------
  uint32_t listKeys(std::vector<proto::KeyInfo>& keys);
  // Accepts a serial or a device-interface name (letter case ignored).
  uint32_t resolveKey(std::string_view name, std::string& serial);
  uint32_t getPinInfo(std::string_view serial, PinInfo& info);
  // Checks the user PIN as a program does: a login (spending a try when it is wrong)
  // that is let go at once.
  uint32_t verifyPin(std::string_view serial, std::string_view pin, uint32_t& remaining);
  uint32_t changePin(std::string_view serial, std::string_view oldPin, std::string_view newPin,
                     uint32_t& remaining);
  // The administrator PIN; remaining counts its own tries.
  uint32_t getAdminPinInfo(std::string_view serial, PinInfo& info);
  uint32_t verifyAdminPin(std::string_view serial, std::string_view pin, uint32_t& remaining);
  uint32_t changeAdminPin(std::string_view serial, std::string_view oldPin, std::string_view newPin,
                          uint32_t& remaining);
  // A new user PIN with a full counter, allowed by the administrator PIN.
  uint32_t unblockPin(std::string_view serial, std::string_view adminPin,
                      std::string_view newUserPin, uint32_t& remaining);
  uint32_t exportPublicKey(std::string_view serial, PublicKey& key);
  // The changes to the owner's assets carry `login`, the user state of the caller's
  // application (TokenClient::login or matchLogin); without a live one of this process
  // on that key they answer SAR_USER_NOT_LOGGED_IN.
  uint32_t genKeyPair(std::string_view serial, ObjectId login, PublicKey& key, std::string& words);
  uint32_t recoverKeyPair(std::string_view serial, std::string_view words, ObjectId login,
                          PublicKey& key);
  uint32_t fpGetInfo(std::string_view serial, proto::FpInfo& info);
  uint32_t fpSetAttr(std::string_view serial, uint32_t id, uint32_t attr, ObjectId login);
  // One touch of an enrolment; waits briefly for a placement.
  uint32_t fpRegister(std::string_view serial, uint32_t id, std::string_view name, uint32_t attr,
                      ObjectId login);
  uint32_t fpStopRegister(std::string_view serial, uint32_t id);
  uint32_t fpGetStatus(std::string_view serial, uint32_t& status);
  uint32_t fpMatch(std::string_view serial, uint32_t& matchedId);
  // The public half of the key's login key, which signs its login proofs.
  uint32_t loginPublicKey(std::string_view serial, PublicKey& key);

  // ---- the sensor as a biometric-framework unit ---------------------------------
  // Beginning and committing an enrolment, deleting templates and the control commands
  // that delete records need a live login of this process on that key.
  uint32_t listUnits(std::vector<proto::UnitInfo>& units);
  uint32_t enrollBegin(std::string_view serial, std::string_view identity, uint8_t subFactor);
  uint32_t enrollCapture(std::string_view serial, uint32_t& rejectDetail);
  uint32_t enrollCommit(std::string_view serial);
  uint32_t enrollDiscard(std::string_view serial);
  uint32_t cancel(std::string_view serial);
  uint32_t enumEnrollments(std::string_view serial, std::string_view identity,
                           std::vector<uint8_t>& subFactors);
  uint32_t deleteTemplate(std::string_view serial, std::string_view identity, uint8_t subFactor);
  uint32_t controlUnit(std::string_view serial, std::span<const uint8_t> command,
                       std::vector<uint8_t>& response);

  // ---- driving the key by hand (the control side but for status) -------------------
  // Without the finger resting on the sensor: the token side never shows it.
  uint32_t status(std::vector<proto::KeyStatus>& keys);
  // With it, from the control side.
  uint32_t controlStatus(std::vector<proto::KeyStatus>& keys);
  uint32_t createKey(uint16_t vendorId, uint32_t enrollCount, uint32_t captureCount,
                     std::string& serial);
  uint32_t plug(std::string_view serial);
  uint32_t unplug(std::string_view serial);
  uint32_t reset(std::string_view serial);
  // An empty serial means the first plugged key.
  uint32_t touch(std::string_view serial, std::string_view finger, bool bad);
  uint32_t lift(std::string_view serial);

  // Sends one request and returns the raw reply (used by the typed calls and tests),
  // on the control side for the control ops and on the token side otherwise.
  Reply call(proto::Op op, std::span<const uint8_t> payload);
  Reply call(Channel channel, proto::Op op, std::span<const uint8_t> payload);

  // A connection of its own, for an event subscription; starts the daemon if needed.
  // With no daemon on the socket, a daemon that holds the state folder is reached
  // where it listens; none is started beside it.
  Connection connect(ConnectError& err, Channel channel = Channel::Token);

  // Fork handlers for a client shared by a whole process (pthread_atfork). Before the
  // fork the client's locks are taken, so no other thread holds one in the child;
  // the child closes its copies of the parent's idle connections without sending on
  // them (they stay the parent's) and opens its own on its first call.
  void beforeFork();
  void afterForkInParent();
  void afterForkInChild();

 private:
  Connection borrow(Channel channel, ConnectError& err, bool& pooled);
  void giveBack(Channel channel, Connection conn);
  // Asks the machine's daemon whether it serves this process; keeps the connection.
  bool machineAnswers(const std::string& socketPath);
  // Runs a call and decodes the body with `read` when the code is 0.
  template <typename ReadBody>
  uint32_t run(Channel channel, proto::Op op, const proto::Writer& w, ReadBody read);
  template <typename ReadBody>
  uint32_t run(proto::Op op, const proto::Writer& w, ReadBody read);
  uint32_t run(proto::Op op, const proto::Writer& w);

  struct IdleConnection {
    Connection conn;
    std::chrono::steady_clock::time_point since;
  };

  ClientOptions options_;
  bool machine_ = false;
  std::mutex poolMutex_;
  std::vector<IdleConnection> idle_[2];  // by Channel
  std::mutex startMutex_;
};

}  // namespace vkey::client
