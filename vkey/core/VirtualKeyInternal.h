// Pieces of VirtualKey shared by its source files; not part of the public API.
#ifndef VKEY_CORE_VIRTUALKEYINTERNAL_H
#define VKEY_CORE_VIRTUALKEYINTERNAL_H

#include <algorithm>
#include <string>
#include <vector>

#include "vkey/core/KeyState.h"
#include "vkey/core/VirtualKey.h"

namespace vkey {

// A V_FP_Register enrolment: one prepared record, touch by touch.
struct VirtualKey::DeviceEnrollment {
  uint32_t id = 0;
  CallerId owner = 0;
  std::string name;
  uint32_t attr = 0;
  std::string firstFinger;
  uint32_t accepted = 0;
};

// A biometric-framework enrolment for one identity and sub-factor.
struct VirtualKey::WbfEnrollment {
  CallerId owner = 0;
  std::string identity;
  uint32_t subFactor = 0;
  std::string firstFinger;
  uint32_t captures = 0;
  bool canceled = false;
};

// Counts a call as waiting for a touch for as long as it lives (under the key's lock).
class SensorWaitCount {
 public:
  explicit SensorWaitCount(uint32_t& count) : count_(count) { ++count_; }
  ~SensorWaitCount() { --count_; }
  SensorWaitCount(const SensorWaitCount&) = delete;
  SensorWaitCount& operator=(const SensorWaitCount&) = delete;

 private:
  uint32_t& count_;
};

// Far longer than any PIN the interface can carry; not worth hashing.
inline constexpr size_t kMaxHashedPinBytes = 256;

// Characters of a UTF-8 text: every byte that does not continue a sequence.
inline size_t CharacterCount(std::string_view text) {
  size_t count = 0;
  for (const unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

// The rules of a new PIN, user or administrator.
inline bool AcceptableNewPin(std::string_view pin) {
  const size_t length = CharacterCount(pin);
  return pin.size() <= kMaxPinBytes && length >= kMinNewPinLength && length <= kMaxNewPinLength;
}

inline const StoredRecord* FindRecord(const KeyState& state, uint32_t id) {
  for (const StoredRecord& r : state.records) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

inline void InsertRecord(KeyState* state, StoredRecord record) {
  auto at = std::find_if(state->records.begin(), state->records.end(),
                         [&](const StoredRecord& r) { return r.id > record.id; });
  state->records.insert(at, std::move(record));
}

}  // namespace vkey

#endif  // VKEY_CORE_VIRTUALKEYINTERNAL_H
