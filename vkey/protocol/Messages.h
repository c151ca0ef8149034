// Composite values exchanged by several ops, with their encodings.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "vkey/protocol/Ops.h"
#include "vkey/protocol/Wire.h"

namespace vkey::proto {

// One hosted key as listed for device access and events.
struct KeyInfo {
  std::string serial;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  bool plugged = false;
  std::string interfaceName;     // device-interface path, the name libSKF lists
  std::string deviceInstanceId;  // "USB\VID_xxxx&PID_xxxx\serial"
};

// One stored fingerprint.
struct RecordInfo {
  uint32_t id = 0;
  std::string name;
  uint32_t attr = 0;
  std::string owner;      // identity of a biometric-framework template, else empty
  uint8_t subFactor = 0;  // sub-factor of such a template, else 0
};

struct FpInfo {
  uint32_t enrollCount = 0;
  uint32_t maxCount = 0;
  std::vector<RecordInfo> records;
};

// A plugged key seen as a biometric unit.
struct UnitInfo {
  uint32_t unitId = 0;
  std::string serial;
  std::string deviceInstanceId;
};

// An enrolment in progress: record id (register) or sub-factor (framework capture),
// and the touches or captures accepted so far.
struct EnrollmentInfo {
  bool running = false;
  uint32_t id = 0;
  uint32_t accepted = 0;
};

// Everything `vkey status` shows about one key.
struct KeyStatus {
  KeyInfo key;
  bool pinDefault = true;
  uint32_t pinMaxRetries = 0;
  uint32_t pinRemaining = 0;
  bool hasKeyPair = false;
  std::string publicKeyFingerprint;  // short hex digest of X||Y, empty without a key pair
  uint32_t captureCount = 0;         // captures a framework enrolment asks for
  std::string fingerOnSensor;        // name of the resting finger, empty when none
  FpInfo fp;
  EnrollmentInfo registering;  // V_FP_Register enrolment
  EnrollmentInfo capturing;    // biometric-framework enrolment
  uint32_t sensorWaiters = 0;  // calls waiting for a touch right now
  bool adminPinDefault = true;
  uint32_t adminPinMaxRetries = 0;
  uint32_t adminPinRemaining = 0;
};

// The largest encoded KeyStatus the decoders accept; a status reply of kMaxKeys of
// them must fit one frame.
inline constexpr size_t kMaxKeyInfoBytes = (2 + kMaxSerial) + 2 + 2 + 1 + 2 * (2 + kMaxDeviceName);
inline constexpr size_t kMaxRecordInfoBytes =
    4 + (2 + kMaxRecordName - 1) + 4 + (2 + kMaxIdentity) + 1;
inline constexpr size_t kMaxKeyStatusBytes =
    kMaxKeyInfoBytes + 1 + 4 + 4 + 1 + (2 + kMaxFingerprintText) + 4 + (2 + kMaxFinger) +
    (4 + 4 + 4 + kMaxRecords * kMaxRecordInfoBytes) + 2 * (1 + 4 + 4) + 4 + 1 + 4 + 4;

enum class EventKind : uint8_t { Arrival = 1, Removal = 2 };

struct DeviceEvent {
  EventKind kind = EventKind::Arrival;
  KeyInfo key;
};

void encode(Writer& w, const KeyInfo& v);
void encode(Writer& w, const EnrollmentInfo& v);
void encode(Writer& w, const RecordInfo& v);
void encode(Writer& w, const FpInfo& v);
void encode(Writer& w, const UnitInfo& v);
void encode(Writer& w, const KeyStatus& v);
void encode(Writer& w, const DeviceEvent& v);

// Decoders leave the reader failed on any out-of-bounds field.
void decode(Reader& r, KeyInfo& v);
void decode(Reader& r, EnrollmentInfo& v);
void decode(Reader& r, RecordInfo& v);
void decode(Reader& r, FpInfo& v);
void decode(Reader& r, UnitInfo& v);
void decode(Reader& r, KeyStatus& v);
void decode(Reader& r, DeviceEvent& v);

template <typename T>
void encodeList(Writer& w, const std::vector<T>& items) {
  w.u32(static_cast<uint32_t>(items.size()));
  for (const T& item : items) encode(w, item);
}

template <typename T>
std::vector<T> decodeList(Reader& r, uint32_t maxCount) {
  std::vector<T> items(r.count(maxCount));
  for (T& item : items) decode(r, item);
  return r.ok() ? items : std::vector<T>{};
}

}  // namespace vkey::proto
