// The non-volatile state of one key, as saved in its state file.
#ifndef VKEY_CORE_KEYSTATE_H
#define VKEY_CORE_KEYSTATE_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/Secrets/Wipe.h"
#include "vkey/core/PinHash.h"

namespace vkey {

struct StoredRecord {
  uint32_t id = 0;
  std::string name;  // at most 31 bytes
  uint32_t attr = 0;
  std::string owner;   // framework identity of a FP_ATTR_WBF record
  std::string finger;  // the virtual finger (the template)
};

// The device authentication key a key leaves the factory with, as tokens customarily do.
inline constexpr std::string_view kDefaultDevAuthKey = "1234567812345678";
inline constexpr std::string_view kDefaultLabel = "vkey";
inline constexpr size_t kMaxLabelBytes = 31;

struct KeyState {
  std::string serial;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  bool plugged = true;
  uint32_t enrollCount = 0;
  uint32_t captureCount = 0;

  PinHash pin;
  bool pinDefault = true;
  uint32_t pinRetries = 0;
  uint32_t matchFailures = 0;
  uint32_t devAuthFailures = 0;  // saved only when not 0

  // The administrator PIN, with its own counter. Files written before it existed load
  // without one (hasAdminPin false); the key then gets the factory administrator PIN.
  bool hasAdminPin = false;
  PinHash adminPin;
  bool adminPinDefault = true;
  uint32_t adminPinRetries = 0;

  bool hasKeyPair = false;
  std::array<uint8_t, 32> privateKey{};
  // Derived from privateKey when loaded; not saved.
  std::array<uint8_t, 32> publicX{};
  std::array<uint8_t, 32> publicY{};

  std::vector<StoredRecord> records;  // ascending id, ids unique and below 10

  // The login key: signs the login proofs, never leaves the key, made anew by a reset.
  // Files written before it existed load without one (hasLoginKey false); the key then
  // gets a new one, saved at once.
  bool hasLoginKey = false;
  std::array<uint8_t, 32> loginPrivateKey{};
  // Derived from loginPrivateKey when loaded; not saved.
  std::array<uint8_t, 32> loginPublicX{};
  std::array<uint8_t, 32> loginPublicY{};

  // Saved only when changed, so files written before these settings load unchanged.
  std::array<uint8_t, 16> devAuthKey = DefaultDevAuthKey();
  std::string label{kDefaultLabel};

  static std::array<uint8_t, 16> DefaultDevAuthKey() {
    std::array<uint8_t, 16> key{};
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(kDefaultDevAuthKey[i]);
    return key;
  }

  KeyState() = default;
  KeyState(const KeyState&) = default;
  KeyState& operator=(const KeyState&) = default;
  ~KeyState() {
    secrets::Wipe(privateKey.data(), privateKey.size());
    secrets::Wipe(loginPrivateKey.data(), loginPrivateKey.size());
    secrets::Wipe(pin.hash.data(), pin.hash.size());
    secrets::Wipe(adminPin.hash.data(), adminPin.hash.size());
    secrets::Wipe(devAuthKey.data(), devAuthKey.size());
  }
};

}  // namespace vkey

#endif  // VKEY_CORE_KEYSTATE_H
