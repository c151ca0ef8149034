// The objects a process holds in the token: logins (the user state of an opened
// application), device sessions (a challenge, device authentication, the device
// lock), session keys and hashes. Each belongs to the process that made it and to one
// key; another process cannot reach it, and it goes when its process goes or its key
// is pulled out or reset.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "vkey/core/DigestStream.h"
#include "vkey/core/Sm4Stream.h"
#include "vkey/core/VirtualKey.h"

namespace vkey::daemon {

using ObjectId = uint64_t;

enum class ObjectKind { Login, Device, Key, Hash };

struct TokenObject {
  TokenObject() = default;
  TokenObject(const TokenObject&) = delete;
  TokenObject& operator=(const TokenObject&) = delete;
  ~TokenObject();

  ObjectKind kind = ObjectKind::Login;
  CallerId owner = 0;
  std::string serial;
  // Device: the last random handed out (zero-padded to a block) and whether the
  // device authentication succeeded.
  std::array<uint8_t, kSm4BlockBytes> challenge{};
  bool challengeSet = false;
  bool authenticated = false;
  // Key: the session key and its running encryption and decryption.
  Sm4Mode mode = Sm4Mode::Ecb;
  std::array<uint8_t, kSm4KeyBytes> key{};
  std::unique_ptr<Sm4Stream> encrypting;
  std::unique_ptr<Sm4Stream> decrypting;
  // Hash.
  std::unique_ptr<DigestStream> hash;
  // Set by TokenObjects::with: another device session holds this key's lock.
  bool lockedByOther = false;
};

// Objects one process may hold at once: a process that keeps opening them is told
// there is no room (SAR_MEMORYERR) and the daemon keeps serving the others.
inline constexpr size_t kMaxObjectsPerCaller = 1024;
inline constexpr uint32_t kNoRoomForObjects = SAR_MEMORYERR;

class TokenObjects {
 public:
  // SAR_OK while the owner may add another object, else kNoRoomForObjects. Asked
  // before the work that makes the object, so a refusal leaves everything as it was.
  uint32_t room(CallerId owner) const;
  // A new object of that kind; its id is random and never 0.
  ObjectId add(ObjectKind kind, CallerId owner, std::string serial);
  // Runs f on the object under the store's lock when the id is the owner's and of that
  // kind; returns notFound otherwise.
  uint32_t with(ObjectId id, CallerId owner, ObjectKind kind, uint32_t notFound,
                const std::function<uint32_t(TokenObject&)>& f);
  // Removes the owner's object (releasing a lock it holds); false when unknown.
  bool remove(ObjectId id, CallerId owner);
  void removeOwner(CallerId owner);
  // Whether the owner holds an object of that kind on that key.
  bool holds(CallerId owner, ObjectKind kind, std::string_view serial) const;
  void removeKey(std::string_view serial);

  // The device lock: taken by one device session at a time. Waits at most `wait`
  // for another session's lock: SAR_TIMEOUTERR when it is still held.
  uint32_t lock(ObjectId device, CallerId owner, std::chrono::milliseconds wait);
  uint32_t unlock(ObjectId device, CallerId owner);

 private:
  void eraseLocked(std::map<ObjectId, std::unique_ptr<TokenObject>>::iterator it);

  mutable std::mutex mutex_;
  std::condition_variable unlocked_;
  std::map<ObjectId, std::unique_ptr<TokenObject>> objects_;
  std::map<std::string, ObjectId, std::less<>> locks_;  // serial -> device session
  std::map<CallerId, size_t> perOwner_;
};

}  // namespace vkey::daemon
