#include "MorvaneToolForWBF/pam/KeyService.h"

#include <pwd.h>
#include <sys/socket.h>

#include <chrono>

#include "vkey/protocol/LoginProof.h"
#include "vkey/protocol/Messages.h"
#include "vkey/protocol/Wire.h"

namespace pam_morvane {
namespace {

using vkey::proto::Op;
using vkey::proto::Reader;
using vkey::proto::Writer;

// Far above the key's own wait for a touch (about 250 ms) and a state save.
constexpr std::chrono::seconds kReplyTimeout{10};

bool UidOf(const std::string& user, uid_t* uid) {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
    return false;
  }
  *uid = found->pw_uid;
  return true;
}

// Runs one call; read decodes the fields after a 0 code and must use them all.
template <typename Read>
uint32_t Run(vkey::client::Connection& connection, Op op, const Writer& w, Read read) {
  if (!connection.valid()) return kServiceBroken;
  const vkey::client::Reply reply = connection.call(op, w.data(), kReplyTimeout);
  if (!reply.delivered) return kServiceBroken;
  if (reply.code != 0) return reply.body.empty() ? reply.code : kServiceBroken;
  Reader r(reply.body);
  read(r);
  return r.finish() ? 0 : kServiceBroken;
}

}  // namespace

std::unique_ptr<KeyService> KeyService::Connect(const std::string& socket,
                                                const std::string& serviceUser,
                                                std::string* error) {
  vkey::client::ConnectError err = vkey::client::ConnectError::None;
  vkey::client::Connection connection = vkey::client::Connection::open(socket, err);
  if (!connection.valid()) {
    *error = err == vkey::client::ConnectError::NoSocket ? "no key daemon at " + socket
             : err == vkey::client::ConnectError::WrongPeer
                 ? "the daemon at " + socket + " is not trusted with its folders"
                 : "cannot connect to the key daemon at " + socket;
    return nullptr;
  }
  // Only root or the key's own account may speak for the key: anyone else could have
  // put a socket there and would answer what it liked.
  ucred peer{};
  socklen_t size = sizeof peer;
  uid_t service = 0;
  const bool known = UidOf(serviceUser, &service);
  if (::getsockopt(connection.fd(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
      !(peer.uid == 0 || (known && peer.uid == service))) {
    *error = "the server at " + socket + " runs as uid " + std::to_string(peer.uid) +
             ", neither root nor the key's account " + serviceUser;
    return nullptr;
  }
  return std::unique_ptr<KeyService>(new KeyService(std::move(connection)));
}

uint32_t KeyService::PluggedKeys(std::vector<std::string>* serials) {
  return Run(connection_, Op::ListKeys, Writer{}, [&](Reader& r) {
    for (const auto& key :
         vkey::proto::decodeList<vkey::proto::KeyInfo>(r, vkey::proto::kMaxKeys)) {
      if (key.plugged) serials->push_back(key.serial);
    }
  });
}

uint32_t KeyService::LoginKey(const std::string& serial, LoginPublicKey* key) {
  Writer w;
  w.str(serial);
  return Run(connection_, Op::LoginPublicKey, w, [&](Reader& r) {
    std::array<uint8_t, 64> xy{};
    r.fixed(xy);
    *key = FromCoordinates(xy);
  });
}

uint32_t KeyService::LoginRecords(const std::string& serial, const std::string& identity,
                                  size_t* count) {
  Writer w;
  w.str(serial);
  w.str(identity);
  return Run(connection_, Op::EnumEnrollments, w, [&](Reader& r) {
    *count = r.count(vkey::proto::kMaxRecords);
    for (size_t i = 0; i < *count; ++i) r.u8();
  });
}

uint32_t KeyService::Prove(const std::string& serial, const std::string& identity,
                           std::span<const uint8_t> challenge, ProofAnswer* answer) {
  Writer w;
  w.str(serial);
  w.str(identity);
  w.bytes(challenge);
  return Run(connection_, Op::LoginProof, w, [&](Reader& r) {
    answer->recordId = r.u32();
    r.fixed(answer->r);
    r.fixed(answer->s);
  });
}

}  // namespace pam_morvane
