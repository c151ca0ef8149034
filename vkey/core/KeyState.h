// The non-volatile state of one key, as saved in its state file.
#ifndef VKEY_CORE_KEYSTATE_H
#define VKEY_CORE_KEYSTATE_H

#include <openssl/crypto.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "vkey/core/PinHash.h"

namespace vkey {

struct StoredRecord {
  uint32_t id = 0;
  std::string name;  // at most 31 bytes
  uint32_t attr = 0;
  std::string owner;   // framework identity of a FP_ATTR_WBF record
  std::string finger;  // the virtual finger (the template)
};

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

  bool hasKeyPair = false;
  std::array<uint8_t, 32> privateKey{};
  // Derived from privateKey when loaded; not saved.
  std::array<uint8_t, 32> publicX{};
  std::array<uint8_t, 32> publicY{};

  std::vector<StoredRecord> records;  // ascending id, ids unique and below 10

  KeyState() = default;
  KeyState(const KeyState&) = default;
  KeyState& operator=(const KeyState&) = default;
  ~KeyState() {
    OPENSSL_cleanse(privateKey.data(), privateKey.size());
    OPENSSL_cleanse(pin.hash.data(), pin.hash.size());
  }
};

}  // namespace vkey

#endif  // VKEY_CORE_KEYSTATE_H
