// Requests of the vkey command: status, new keys, plugging and the sensor.
#include "vkey/daemon/Dispatcher.h"

namespace vkey::daemon {

using namespace proto;

namespace {

// Copies the key's own snapshot into the message form. The device instance id is not part of that
// snapshot, so status() adds it afterwards.
proto::KeyStatus toWire(const vkey::KeyStatus& s) {
  proto::KeyStatus out;
  out.key.serial = s.serial;
  out.key.vendorId = s.vendorId;
  out.key.productId = s.productId;
  out.key.plugged = s.plugged;
  out.key.interfaceName = s.deviceInterfaceName;
  out.pinDefault = s.pinDefault;
  out.pinMaxRetries = s.pinMaxRetries;
  out.pinRemaining = s.pinRetriesLeft;
  out.adminPinDefault = s.adminPinDefault;
  out.adminPinMaxRetries = s.adminPinMaxRetries;
  out.adminPinRemaining = s.adminPinRetriesLeft;
  out.hasKeyPair = s.hasKeyPair;
  out.publicKeyFingerprint = s.publicKeyFingerprint;
  out.captureCount = s.captureCount;
  // An empty string tells the client that no finger rests on the sensor.
  out.fingerOnSensor = s.fingerResting ? s.restingFinger : std::string();
  out.fp.enrollCount = s.enrollCount;
  out.fp.maxCount = s.maxCount;
  out.registering = {s.deviceEnrollment.running, s.deviceEnrollment.id,
                     s.deviceEnrollment.accepted};
  out.capturing = {s.wbfEnrollment.running, s.wbfEnrollment.id, s.wbfEnrollment.accepted};
  out.sensorWaiters = s.sensorWaiters;
  for (const RecordStatus& rec : s.records) {
    RecordInfo info;
    info.id = rec.id;
    info.name = rec.name;
    info.attr = rec.attr;
    info.owner = rec.owner;
    // Only a record carrying FP_ATTR_WBF gets a sub-factor, one above its record id: id 0 goes out
    // as 1 and id 4 as 5. That leaves 0 free to mean that the record has none.
    info.subFactor = (rec.attr & FP_ATTR_WBF) ? static_cast<uint8_t>(rec.id + 1) : 0;
    out.fp.records.push_back(std::move(info));
  }
  return out;
}

}  // namespace

// The request has no fields, so finish() comes first and payload bytes left over make it malformed
// before a key is asked anything.
bool Dispatcher::status(Reader& r, Writer& w, const Caller& caller) {
  if (!r.finish()) return false;
  std::vector<proto::KeyStatus> keys;
  for (const VirtualKey* key : host_.all()) {
    keys.push_back(toWire(key->GetKeyStatus()));
    keys.back().key.deviceInstanceId = key->DeviceInstanceId();
    // A finger's name is its template: whoever reads it could present it later.
    if (caller.side != proto::SocketSide::Control) keys.back().fingerOnSensor.clear();
  }
  w.u32(SAR_OK);
  encodeList(w, keys);
  return true;
}

bool Dispatcher::createKey(Reader& r, Writer& w) {
  const uint16_t vendorId = r.u16();
  const uint32_t enrollCount = r.u32();
  const uint32_t captureCount = r.u32();
  if (!r.finish()) return false;
  KeyOptions options;
  // Zero asks for the default.
  if (vendorId != 0) options.vendorId = vendorId;
  // A count left at zero keeps the value that KeyOptions starts with.
  if (enrollCount != 0) options.enrollCount = enrollCount;
  if (captureCount != 0) options.captureCount = captureCount;
  // The first PIN comes from the host's settings and not from the request, so the client cannot
  // choose it here.
  options.factoryPin = host_.factoryPin();
  std::string serial;
  const uint32_t code = host_.create(options, serial);
  w.u32(code);
  // The serial follows only a success; after a failure the code is the whole response.
  if (code == SAR_OK) w.str(serial);
  return true;
}

// Serves both Plug and Unplug. The key is looked up without asking that it be plugged, since
// otherwise an unplugged key could never be plugged in again.
bool Dispatcher::plug(Reader& r, Writer& w, bool plugged) {
  const std::string serial = r.str(kMaxSerial);
  if (!r.finish()) return false;
  if (VirtualKey* key = keyFor(serial, false, w)) w.u32(host_.setPlugged(*key, plugged));
  // Pulling the key out also ends what the token service holds for that serial. This comes after
  // the host's call and does not depend on its code.
  if (!plugged) tokens_.keyGone(serial);
  return true;
}

// Works on an unplugged key too. The token service is told afterwards, because logins made before
// the reset must not outlive it.
bool Dispatcher::reset(Reader& r, Writer& w) {
  const std::string serial = r.str(kMaxSerial);
  if (!r.finish()) return false;
  if (VirtualKey* key = keyFor(serial, false, w)) {
    w.u32(key->Reset(host_.factoryPin(), host_.factoryAdminPin()));
  }
  tokens_.keyGone(serial);
  return true;
}

// On null the failure code is already in the response, so touch and lift write nothing more. Only
// an empty serial falls back to the first plugged key; a wrong serial is refused and never
// replaced by another key.
VirtualKey* Dispatcher::sensorKey(std::string_view serial, Writer& w) const {
  if (!serial.empty()) return keyFor(serial, true, w);
  VirtualKey* key = host_.firstPlugged();
  if (!key) w.u32(SAR_DEVICE_REMOVED);
  return key;
}

bool Dispatcher::touch(Reader& r, Writer& w) {
  const std::string serial = r.str(kMaxSerial);
  const std::string finger = r.str(kMaxFinger);
  const bool bad = r.boolean();
  if (!r.finish()) return false;
  if (VirtualKey* key = sensorKey(serial, w)) w.u32(key->Touch(finger, bad));
  return true;
}

bool Dispatcher::lift(Reader& r, Writer& w) {
  const std::string serial = r.str(kMaxSerial);
  if (!r.finish()) return false;
  if (VirtualKey* key = sensorKey(serial, w)) {
    key->Lift();
    // Lift() gives no result to pass on, so success is written here.
    w.u32(SAR_OK);
  }
  return true;
}

}  // namespace vkey::daemon
