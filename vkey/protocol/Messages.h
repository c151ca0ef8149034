// Composite values exchanged by several ops, with their encodings.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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
};

enum class EventKind : uint8_t { Arrival = 1, Removal = 2 };

struct DeviceEvent {
  EventKind kind = EventKind::Arrival;
  KeyInfo key;
};

void encode(Writer& w, const KeyInfo& v);
void encode(Writer& w, const RecordInfo& v);
void encode(Writer& w, const FpInfo& v);
void encode(Writer& w, const UnitInfo& v);
void encode(Writer& w, const KeyStatus& v);
void encode(Writer& w, const DeviceEvent& v);

// Decoders leave the reader failed on any out-of-bounds field.
void decode(Reader& r, KeyInfo& v);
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
