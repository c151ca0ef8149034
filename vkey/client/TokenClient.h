// The token operations of vkeyd (Ops.h, TokenLogin and after), as libSKF calls them.
// Every call returns the key's result code, or kNoDaemon.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vkey/client/Client.h"
#include "vkey/protocol/TokenOps.h"

namespace vkey::client {

// r then s, 32 bytes each, big-endian.
using Signature = std::array<uint8_t, 64>;

class TokenClient {
 public:
  explicit TokenClient(Client& client) : client_(client) {}

  // On success *login is the user state of the caller's application.
  uint32_t login(std::string_view serial, std::string_view pin, uint32_t& remaining,
                 ObjectId& login);
  uint32_t matchLogin(std::string_view serial, uint32_t& matchedId, ObjectId& login);
  uint32_t release(ObjectId id);
  uint32_t sign(ObjectId login, std::span<const uint8_t> digest, Signature& signature);
  uint32_t importSessionKey(ObjectId login, uint32_t alg, std::span<const uint8_t> blob,
                            ObjectId& key);
  uint32_t containerType(std::string_view serial, uint32_t& type);

  uint32_t setSymmKey(std::string_view serial, uint32_t alg, std::span<const uint8_t> keyBytes,
                      ObjectId& key);
  uint32_t cipherInit(ObjectId key, bool decrypt, std::span<const uint8_t> iv, uint32_t padding);
  // One step; with sizeOnly (or when the output would exceed room) only outLen is set
  // and the operation stays where it was.
  uint32_t cipher(ObjectId key, bool decrypt, proto::TokenStep step, std::span<const uint8_t> in,
                  uint32_t room, bool sizeOnly, uint32_t& outLen, std::vector<uint8_t>& out);
  uint32_t digestInit(std::string_view serial, uint32_t alg, bool withZ, const PublicKey& signer,
                      std::span<const uint8_t> signerId, ObjectId& hash);
  uint32_t digest(ObjectId hash, proto::TokenStep step, std::span<const uint8_t> in,
                  std::vector<uint8_t>& out);
  uint32_t verify(const PublicKey& key, std::span<const uint8_t> digest,
                  const Signature& signature);
  uint32_t encrypt(const PublicKey& key, std::span<const uint8_t> plain,
                   std::vector<uint8_t>& blob);

  uint32_t openDevice(std::string_view serial, ObjectId& device);
  uint32_t random(ObjectId device, uint32_t length, std::vector<uint8_t>& out);
  uint32_t devAuth(ObjectId device, std::span<const uint8_t> cryptogram);
  uint32_t changeDevAuthKey(ObjectId device, std::span<const uint8_t> keyBytes);
  uint32_t lock(ObjectId device, uint32_t waitMs);
  uint32_t unlock(ObjectId device);
  uint32_t devInfo(std::string_view serial, std::string& label, uint32_t& total, uint32_t& free);
  // Needs `login`, a live login of this process on that key.
  uint32_t setLabel(std::string_view serial, std::string_view label, ObjectId login);

 private:
  template <typename ReadBody>
  uint32_t run(proto::Op op, proto::Writer& w, ReadBody read);
  uint32_t run(proto::Op op, proto::Writer& w);

  Client& client_;
};

}  // namespace vkey::client
