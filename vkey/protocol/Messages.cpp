#include "vkey/protocol/Messages.h"

#include "vkey/protocol/Frame.h"
#include "vkey/protocol/Ops.h"

namespace vkey::proto {

// Code, count, and every hosted key at its largest.
static_assert(4 + 4 + kMaxKeys * kMaxKeyStatusBytes <= kMaxPayload,
              "a status reply of kMaxKeys keys must fit one frame");

void encode(Writer& w, const EnrollmentInfo& v) {
  w.boolean(v.running);
  w.u32(v.id);
  w.u32(v.accepted);
}

void decode(Reader& r, EnrollmentInfo& v) {
  v.running = r.boolean();
  v.id = r.u32();
  v.accepted = r.u32();
}

void encode(Writer& w, const KeyInfo& v) {
  w.str(v.serial);
  w.u16(v.vendorId);
  w.u16(v.productId);
  w.boolean(v.plugged);
  w.str(v.interfaceName);
  w.str(v.deviceInstanceId);
}

void decode(Reader& r, KeyInfo& v) {
  v.serial = r.str(kMaxSerial);
  v.vendorId = r.u16();
  v.productId = r.u16();
  v.plugged = r.boolean();
  v.interfaceName = r.str(kMaxDeviceName);
  v.deviceInstanceId = r.str(kMaxDeviceName);
}

void encode(Writer& w, const RecordInfo& v) {
  w.u32(v.id);
  w.str(v.name);
  w.u32(v.attr);
  w.str(v.owner);
  w.u8(v.subFactor);
}

void decode(Reader& r, RecordInfo& v) {
  v.id = r.u32();
  // The record's name travels as a zero-terminated 32-byte field in the end.
  v.name = r.str(kMaxRecordName - 1);
  v.attr = r.u32();
  v.owner = r.str(kMaxIdentity);
  v.subFactor = r.u8();
}

void encode(Writer& w, const FpInfo& v) {
  w.u32(v.enrollCount);
  w.u32(v.maxCount);
  encodeList(w, v.records);
}

void decode(Reader& r, FpInfo& v) {
  v.enrollCount = r.u32();
  v.maxCount = r.u32();
  v.records = decodeList<RecordInfo>(r, kMaxRecords);
}

void encode(Writer& w, const UnitInfo& v) {
  w.u32(v.unitId);
  w.str(v.serial);
  w.str(v.deviceInstanceId);
}

void decode(Reader& r, UnitInfo& v) {
  v.unitId = r.u32();
  v.serial = r.str(kMaxSerial);
  v.deviceInstanceId = r.str(kMaxDeviceName);
}

void encode(Writer& w, const KeyStatus& v) {
  encode(w, v.key);
  w.boolean(v.pinDefault);
  w.u32(v.pinMaxRetries);
  w.u32(v.pinRemaining);
  w.boolean(v.hasKeyPair);
  w.str(v.publicKeyFingerprint);
  w.u32(v.captureCount);
  w.str(v.fingerOnSensor);
  encode(w, v.fp);
  encode(w, v.registering);
  encode(w, v.capturing);
  w.u32(v.sensorWaiters);
  w.boolean(v.adminPinDefault);
  w.u32(v.adminPinMaxRetries);
  w.u32(v.adminPinRemaining);
}

void decode(Reader& r, KeyStatus& v) {
  decode(r, v.key);
  v.pinDefault = r.boolean();
  v.pinMaxRetries = r.u32();
  v.pinRemaining = r.u32();
  v.hasKeyPair = r.boolean();
  v.publicKeyFingerprint = r.str(kMaxFingerprintText);
  v.captureCount = r.u32();
  v.fingerOnSensor = r.str(kMaxFinger);
  decode(r, v.fp);
  decode(r, v.registering);
  decode(r, v.capturing);
  v.sensorWaiters = r.u32();
  v.adminPinDefault = r.boolean();
  v.adminPinMaxRetries = r.u32();
  v.adminPinRemaining = r.u32();
}

void encode(Writer& w, const DeviceEvent& v) {
  w.u8(static_cast<uint8_t>(v.kind));
  encode(w, v.key);
}

void decode(Reader& r, DeviceEvent& v) {
  const uint8_t kind = r.u8();
  if (kind != static_cast<uint8_t>(EventKind::Arrival) &&
      kind != static_cast<uint8_t>(EventKind::Removal)) {
    r.fail();
  }
  v.kind = static_cast<EventKind>(kind);
  decode(r, v.key);
}

}  // namespace vkey::proto
