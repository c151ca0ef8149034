// The machine's key daemon as the module reaches it: one connection to its token socket,
// kept only when the peer the kernel reports is root or the key's service account. The
// module never starts a daemon and never looks for a user's own.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "MorvaneToolForWBF/pam/Registration.h"
#include "vkey/client/Connection.h"

namespace pam_morvane {

// The daemon broke off, did not answer in time, or answered something malformed.
inline constexpr uint32_t kServiceBroken = 0xE0000001u;

struct ProofAnswer {
  uint32_t recordId = 0;
  std::array<uint8_t, 32> r{};
  std::array<uint8_t, 32> s{};
};

class KeyService {
 public:
  // Null with *error when nothing answers at socket or the wrong account does.
  static std::unique_ptr<KeyService> Connect(const std::string& socket,
                                             const std::string& serviceUser, std::string* error);

  // The serials of the plugged keys.
  uint32_t PluggedKeys(std::vector<std::string>* serials);
  uint32_t LoginKey(const std::string& serial, LoginPublicKey* key);
  // How many login records identity has on the key.
  uint32_t LoginRecords(const std::string& serial, const std::string& identity, size_t* count);
  // One attempt: the key waits briefly for a touch (Ops.h, LoginProof).
  uint32_t Prove(const std::string& serial, const std::string& identity,
                 std::span<const uint8_t> challenge, ProofAnswer* answer);

 private:
  explicit KeyService(vkey::client::Connection connection) : connection_(std::move(connection)) {}
  vkey::client::Connection connection_;
};

}  // namespace pam_morvane
