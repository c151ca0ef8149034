#include "vkey/client/Client.h"

#include <poll.h>
#include <sys/stat.h>

#include <cstdlib>

#include "vkey/client/DaemonLauncher.h"
#include "vkey/client/Unreachable.h"
#include "vkey/protocol/Paths.h"
#include "vkey/protocol/StateFolderLock.h"
#include "vkey/protocol/TokenOps.h"

namespace vkey::client {

using proto::Op;
using proto::Reader;
using proto::Writer;

namespace {

constexpr size_t kMaxIdleConnections = 8;
// The daemon closes a connection that rests for minutes; the pool lets go of one well
// before that, so a request is never sent on a connection the daemon is closing.
constexpr auto kPoolIdleLimit = std::chrono::minutes(2);

// An idle request connection never has anything to read: readable means the daemon
// has closed it (or gone).
bool stillOpen(const Connection& conn) {
  pollfd p{conn.fd(), POLLIN | POLLRDHUP, 0};
  return ::poll(&p, 1, 0) == 0;
}

Writer withSerial(std::string_view serial) {
  Writer w;
  w.str(serial);
  return w;
}

}  // namespace

Client::Client(ClientOptions options) : options_(std::move(options)) {
  const bool chosen = !options_.socketPath.empty() || std::getenv("VKEY_SOCKET") != nullptr;
  if (!chosen) {
    const std::string machine = proto::machineSocketPath();
    if (machineAnswers(machine)) {
      options_.socketPath = machine;
      machine_ = true;
    }
  }
  if (options_.socketPath.empty()) options_.socketPath = proto::defaultSocketPath();
  if (options_.stateDir.empty()) options_.stateDir = proto::defaultStateDir();
}

bool Client::machineAnswers(const std::string& socketPath) {
  // On a machine without the machine-wide daemon there is no file there: one stat, which
  // fails wherever a connect would fail to find the path, saves making a socket for it.
  struct stat st {};
  if (::stat(socketPath.c_str(), &st) != 0) return false;
  ConnectError err;
  Connection conn = Connection::open(socketPath, err, std::chrono::milliseconds(500));
  if (!conn.valid()) return false;
  // A user it does not serve finds the connection closed at once.
  const Reply reply = conn.call(Op::Hello, {}, std::chrono::seconds(2));
  if (!reply.delivered || reply.code != 0 || reply.body.size() != 2 ||
      reply.body[0] != static_cast<uint8_t>(proto::DaemonMode::Machine)) {
    return false;
  }
  giveBack(Channel::Token, std::move(conn));
  return true;
}

std::string Client::controlSocketPath() const {
  return proto::controlSocketPath(options_.socketPath);
}

std::string Client::whyUnreachable(Channel channel) const {
  const std::string socket =
      channel == Channel::Control ? controlSocketPath() : options_.socketPath;
  ConnectError err;
  // A daemon to trust listens there, so it closed the connection: it does not serve
  // this user on that socket.
  if (Connection::open(socket, err, std::chrono::milliseconds(500)).valid()) {
    return "vkeyd at " + socket + " does not serve this user" +
           (channel == Channel::Control
                ? ": its control socket is for root and the administrators' group"
                : ": the machine's keys serve root and the group of their users");
  }
  return explainUnreachable(options_.socketPath, options_.stateDir);
}

Connection Client::connect(ConnectError& err, Channel channel) {
  const auto on = [channel](const std::string& tokenSocket) {
    return channel == Channel::Control ? proto::controlSocketPath(tokenSocket) : tokenSocket;
  };
  Connection conn = Connection::open(on(options_.socketPath), err);
  if (conn.valid() || (err != ConnectError::NoSocket && err != ConnectError::Refused)) {
    return conn;
  }
  if (channel == Channel::Control) {
    // A daemon makes its control socket before it answers on its token socket: one
    // that is starting, or that the service manager starts on this request, is
    // waited for there.
    ConnectError tokenErr;
    Connection token = Connection::open(options_.socketPath, tokenErr);
    if (token.valid()) {
      if (token.call(Op::Hello, {}, options_.startWait).delivered) {
        conn = Connection::open(on(options_.socketPath), err);
      }
      return conn;
    }
  }
  // The machine's daemon is started by the system, never by a user's program.
  if (machine_) return conn;
  // A daemon may serve these keys on another socket (a session without the desktop's
  // runtime folder sees another default). Reach it there; never start a second daemon
  // on the same state, which would undo the first one's changes.
  if (const auto holder = proto::trustedStateFolderHolder(options_.stateDir)) {
    if (holder->socketPath.empty() || holder->socketPath == options_.socketPath) return conn;
    return Connection::open(on(holder->socketPath), err);
  }
  if (!options_.startDaemon) return conn;
  // One start at a time from this process; others wait and then simply connect.
  std::lock_guard lock(startMutex_);
  conn = Connection::open(on(options_.socketPath), err);
  if (conn.valid()) return conn;
  const std::string daemon =
      options_.daemonPath.empty() ? daemonBesideThisModule() : options_.daemonPath;
  if (!startDaemon(daemon, options_.socketPath, options_.stateDir, options_.startWait)) {
    err = ConnectError::Failed;
    return {};
  }
  return Connection::open(on(options_.socketPath), err);
}

void Client::beforeFork() {
  // Nothing waits for startMutex_ while holding poolMutex_, so this order is safe.
  startMutex_.lock();
  poolMutex_.lock();
}

void Client::afterForkInParent() {
  poolMutex_.unlock();
  startMutex_.unlock();
}

void Client::afterForkInChild() {
  // Closing a copied descriptor leaves the parent's socket open and untouched.
  for (auto& pool : idle_) pool.clear();
  poolMutex_.unlock();
  startMutex_.unlock();
}

Connection Client::borrow(Channel channel, ConnectError& err, bool& pooled) {
  {
    std::lock_guard lock(poolMutex_);
    const auto now = std::chrono::steady_clock::now();
    auto& pool = idle_[static_cast<size_t>(channel)];
    while (!pool.empty()) {
      IdleConnection idle = std::move(pool.back());
      pool.pop_back();
      if (now - idle.since > kPoolIdleLimit || !stillOpen(idle.conn)) continue;
      pooled = true;
      err = ConnectError::None;
      return std::move(idle.conn);
    }
  }
  pooled = false;
  return connect(err, channel);
}

void Client::giveBack(Channel channel, Connection conn) {
  if (!conn.valid()) return;
  std::lock_guard lock(poolMutex_);
  auto& pool = idle_[static_cast<size_t>(channel)];
  if (pool.size() < kMaxIdleConnections) {
    pool.push_back({std::move(conn), std::chrono::steady_clock::now()});
  }
}

Reply Client::call(Op op, std::span<const uint8_t> payload) {
  return call(proto::isControlOp(op) ? Channel::Control : Channel::Token, op, payload);
}

Reply Client::call(Channel channel, Op op, std::span<const uint8_t> payload) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    ConnectError err;
    bool pooled = false;
    Connection conn = borrow(channel, err, pooled);
    if (!conn.valid()) return {};
    Reply reply = conn.call(op, payload, options_.replyTimeout);
    if (reply.delivered) {
      giveBack(channel, std::move(conn));
      return reply;
    }
    // Only a request that never left (an idle socket whose daemon has gone) is
    // safe to send again; anything else may already have changed the key.
    if (!pooled || reply.sent) return reply;
    // The other idle sockets belong to the same gone daemon.
    std::lock_guard lock(poolMutex_);
    for (auto& pool : idle_) pool.clear();
  }
  return {};
}

uint32_t Client::run(Op op, const Writer& w) {
  return run(op, w, [](Reader&) {});
}

template <typename ReadBody>
uint32_t Client::run(Op op, const Writer& w, ReadBody read) {
  return run(proto::isControlOp(op) ? Channel::Control : Channel::Token, op, w, read);
}

template <typename ReadBody>
uint32_t Client::run(Channel channel, Op op, const Writer& w, ReadBody read) {
  const Reply reply = call(channel, op, w.data());
  if (!reply.delivered) return kNoDaemon;
  if (reply.body.empty()) return reply.code;
  Reader r(reply.body);
  read(r);
  return r.finish() ? reply.code : kNoDaemon;
}

// ---- keys and device access -------------------------------------------------------

uint32_t Client::listKeys(std::vector<proto::KeyInfo>& keys) {
  return run(Op::ListKeys, Writer{},
             [&](Reader& r) { keys = proto::decodeList<proto::KeyInfo>(r, proto::kMaxKeys); });
}

uint32_t Client::resolveKey(std::string_view name, std::string& serial) {
  Writer w;
  w.str(name);
  return run(Op::ResolveKey, w, [&](Reader& r) { serial = r.str(proto::kMaxSerial); });
}

uint32_t Client::getPinInfo(std::string_view serial, PinInfo& info) {
  return run(Op::GetPinInfo, withSerial(serial), [&](Reader& r) {
    info.maxRetries = r.u32();
    info.remaining = r.u32();
    info.isDefault = r.boolean();
  });
}

uint32_t Client::verifyPin(std::string_view serial, std::string_view pin, uint32_t& remaining) {
  Writer w = withSerial(serial);
  w.str(pin);
  uint64_t login = 0;
  const uint32_t code = run(Op::TokenLogin, w, [&](Reader& r) {
    remaining = r.u32();
    login = proto::readId(r);
  });
  if (login != 0) {
    Writer release;
    proto::writeId(release, login);
    run(Op::TokenRelease, release);
  }
  return code;
}

uint32_t Client::changePin(std::string_view serial, std::string_view oldPin,
                           std::string_view newPin, uint32_t& remaining) {
  Writer w = withSerial(serial);
  w.str(oldPin);
  w.str(newPin);
  return run(Op::ChangePin, w, [&](Reader& r) { remaining = r.u32(); });
}

uint32_t Client::getAdminPinInfo(std::string_view serial, PinInfo& info) {
  return run(Op::GetAdminPinInfo, withSerial(serial), [&](Reader& r) {
    info.maxRetries = r.u32();
    info.remaining = r.u32();
    info.isDefault = r.boolean();
  });
}

uint32_t Client::verifyAdminPin(std::string_view serial, std::string_view pin,
                                uint32_t& remaining) {
  Writer w = withSerial(serial);
  w.str(pin);
  return run(Op::VerifyAdminPin, w, [&](Reader& r) { remaining = r.u32(); });
}

uint32_t Client::changeAdminPin(std::string_view serial, std::string_view oldPin,
                                std::string_view newPin, uint32_t& remaining) {
  Writer w = withSerial(serial);
  w.str(oldPin);
  w.str(newPin);
  return run(Op::ChangeAdminPin, w, [&](Reader& r) { remaining = r.u32(); });
}

uint32_t Client::unblockPin(std::string_view serial, std::string_view adminPin,
                            std::string_view newUserPin, uint32_t& remaining) {
  Writer w = withSerial(serial);
  w.str(adminPin);
  w.str(newUserPin);
  return run(Op::UnblockPin, w, [&](Reader& r) { remaining = r.u32(); });
}

uint32_t Client::exportPublicKey(std::string_view serial, PublicKey& key) {
  return run(Op::ExportPublicKey, withSerial(serial), [&](Reader& r) { r.fixed(key); });
}

uint32_t Client::genKeyPair(std::string_view serial, ObjectId login, PublicKey& key,
                            std::string& words) {
  Writer w = withSerial(serial);
  proto::writeId(w, login);
  return run(Op::GenKeyPair, w, [&](Reader& r) {
    r.fixed(key);
    words = r.str(proto::kMaxMnemonic);
  });
}

uint32_t Client::recoverKeyPair(std::string_view serial, std::string_view words, ObjectId login,
                                PublicKey& key) {
  Writer w = withSerial(serial);
  w.str(words);
  proto::writeId(w, login);
  return run(Op::RecoverKeyPair, w, [&](Reader& r) { r.fixed(key); });
}

uint32_t Client::fpGetInfo(std::string_view serial, proto::FpInfo& info) {
  return run(Op::FpGetInfo, withSerial(serial), [&](Reader& r) { proto::decode(r, info); });
}

uint32_t Client::fpSetAttr(std::string_view serial, uint32_t id, uint32_t attr, ObjectId login) {
  Writer w = withSerial(serial);
  w.u32(id);
  w.u32(attr);
  proto::writeId(w, login);
  return run(Op::FpSetAttr, w);
}

uint32_t Client::fpRegister(std::string_view serial, uint32_t id, std::string_view name,
                            uint32_t attr, ObjectId login) {
  Writer w = withSerial(serial);
  w.u32(id);
  w.str(name);
  w.u32(attr);
  proto::writeId(w, login);
  return run(Op::FpRegister, w);
}

uint32_t Client::fpStopRegister(std::string_view serial, uint32_t id) {
  Writer w = withSerial(serial);
  w.u32(id);
  return run(Op::FpStopRegister, w);
}

uint32_t Client::fpGetStatus(std::string_view serial, uint32_t& status) {
  return run(Op::FpGetStatus, withSerial(serial), [&](Reader& r) { status = r.u32(); });
}

uint32_t Client::fpMatch(std::string_view serial, uint32_t& matchedId) {
  return run(Op::FpMatch, withSerial(serial), [&](Reader& r) { matchedId = r.u32(); });
}

uint32_t Client::loginPublicKey(std::string_view serial, PublicKey& key) {
  return run(Op::LoginPublicKey, withSerial(serial), [&](Reader& r) { r.fixed(key); });
}

// ---- the sensor as a biometric-framework unit ---------------------------------------

uint32_t Client::listUnits(std::vector<proto::UnitInfo>& units) {
  return run(Op::ListUnits, Writer{},
             [&](Reader& r) { units = proto::decodeList<proto::UnitInfo>(r, proto::kMaxKeys); });
}

uint32_t Client::enrollBegin(std::string_view serial, std::string_view identity,
                             uint8_t subFactor) {
  Writer w = withSerial(serial);
  w.str(identity);
  w.u8(subFactor);
  return run(Op::EnrollBegin, w);
}

uint32_t Client::enrollCapture(std::string_view serial, uint32_t& rejectDetail) {
  return run(Op::EnrollCapture, withSerial(serial), [&](Reader& r) { rejectDetail = r.u32(); });
}

uint32_t Client::enrollCommit(std::string_view serial) {
  return run(Op::EnrollCommit, withSerial(serial));
}

uint32_t Client::enrollDiscard(std::string_view serial) {
  return run(Op::EnrollDiscard, withSerial(serial));
}

uint32_t Client::cancel(std::string_view serial) {
  return run(Op::Cancel, withSerial(serial));
}

uint32_t Client::enumEnrollments(std::string_view serial, std::string_view identity,
                                 std::vector<uint8_t>& subFactors) {
  Writer w = withSerial(serial);
  w.str(identity);
  return run(Op::EnumEnrollments, w, [&](Reader& r) {
    subFactors.resize(r.count(proto::kMaxRecords));
    for (uint8_t& s : subFactors) s = r.u8();
  });
}

uint32_t Client::deleteTemplate(std::string_view serial, std::string_view identity,
                                uint8_t subFactor) {
  Writer w = withSerial(serial);
  w.str(identity);
  w.u8(subFactor);
  return run(Op::DeleteTemplate, w);
}

uint32_t Client::controlUnit(std::string_view serial, std::span<const uint8_t> command,
                             std::vector<uint8_t>& response) {
  Writer w = withSerial(serial);
  w.bytes(command);
  return run(Op::ControlUnit, w, [&](Reader& r) { response = r.bytes(proto::kControlFrameSize); });
}

// ---- driving the key by hand ----------------------------------------------------------

uint32_t Client::status(std::vector<proto::KeyStatus>& keys) {
  return run(Op::Status, Writer{},
             [&](Reader& r) { keys = proto::decodeList<proto::KeyStatus>(r, proto::kMaxKeys); });
}

uint32_t Client::controlStatus(std::vector<proto::KeyStatus>& keys) {
  return run(Channel::Control, Op::Status, Writer{},
             [&](Reader& r) { keys = proto::decodeList<proto::KeyStatus>(r, proto::kMaxKeys); });
}

uint32_t Client::hello(Channel channel, proto::DaemonMode& mode) {
  return run(channel, Op::Hello, Writer{}, [&](Reader& r) {
    mode = static_cast<proto::DaemonMode>(r.u8());
    r.u8();  // the side, which the channel names already
  });
}

uint32_t Client::createKey(uint16_t vendorId, uint32_t enrollCount, uint32_t captureCount,
                           std::string& serial) {
  Writer w;
  w.u16(vendorId);
  w.u32(enrollCount);
  w.u32(captureCount);
  return run(Op::CreateKey, w, [&](Reader& r) { serial = r.str(proto::kMaxSerial); });
}

uint32_t Client::plug(std::string_view serial) {
  return run(Op::Plug, withSerial(serial));
}
uint32_t Client::unplug(std::string_view serial) {
  return run(Op::Unplug, withSerial(serial));
}
uint32_t Client::reset(std::string_view serial) {
  return run(Op::Reset, withSerial(serial));
}

uint32_t Client::touch(std::string_view serial, std::string_view finger, bool bad) {
  Writer w = withSerial(serial);
  w.str(finger);
  w.boolean(bad);
  return run(Op::Touch, w);
}

uint32_t Client::lift(std::string_view serial) {
  return run(Op::Lift, withSerial(serial));
}

}  // namespace vkey::client
