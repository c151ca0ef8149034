// Device access: the requests behind the key library's entries.
#include <algorithm>
#include <cstring>
#include <thread>

#include "common/Secrets/Wipe.h"
#include "vkey/daemon/Dispatcher.h"
#include "vkey/protocol/TokenOps.h"

namespace vkey::daemon {

using namespace proto;

namespace {

// X then Y, each the low 32 bytes of its right-aligned 64-byte field.
void writePublicKey(Writer& w, const ECCPUBLICKEYBLOB& blob) {
  w.fixed(std::span<const uint8_t>(blob.XCoordinate + 32, 32));
  w.fixed(std::span<const uint8_t>(blob.YCoordinate + 32, 32));
}

// The owner and the sub-factor are not set here, so they keep RecordInfo's initial values; the
// status request is the one that fills them.
RecordInfo toRecordInfo(const FP_RECORD& rec) {
  RecordInfo info;
  info.id = rec.uId;
  // The name sits in a fixed array. strnlen stops at the array's end, so a name without a
  // terminator does not read on into the next field.
  info.name.assign(rec.name, strnlen(rec.name, sizeof rec.name));
  info.attr = rec.uAttr;
  return info;
}

}  // namespace

// Lists unplugged keys as well; a client learns from the description whether a key is plugged.
bool Dispatcher::listKeys(Reader& r, Writer& w) {
  if (!r.finish()) return false;
  std::vector<KeyInfo> keys;
  for (const VirtualKey* key : host_.all()) keys.push_back(KeyHost::describe(*key));
  w.u32(SAR_OK);
  encodeList(w, keys);
  return true;
}

// Turns a device name into the serial that the other requests take. An unknown name and an
// unplugged key get different codes, and the serial follows only SAR_OK.
bool Dispatcher::resolveKey(Reader& r, Writer& w) {
  const std::string name = r.str(kMaxDeviceName);
  if (!r.finish()) return false;
  const VirtualKey* key = host_.resolve(name);
  if (!key) {
    w.u32(kUnknownKey);
  } else if (!key->IsPlugged()) {
    w.u32(SAR_DEVICE_REMOVED);
  } else {
    w.u32(SAR_OK);
    w.str(key->Serial());
  }
  return true;
}

// `call` is a pointer to a member of VirtualKey, which lets one body serve both PINs. A refusal
// still returns true: the request was well formed and its code is the answer, whereas false would
// close the connection.
bool Dispatcher::pinInfo(Reader& r, Writer& w, PinInfoCall call) {
  const std::string serial = r.str(kMaxSerial);
  if (!r.finish()) return false;
  VirtualKey* key = keyFor(serial, true, w);
  if (!key) return true;
  vkey::PinInfo info;
  const uint32_t code = (key->*call)(&info);
  w.u32(code);
  if (code == SAR_OK) {
    w.u32(info.maxRetries);
    w.u32(info.remainingRetries);
    w.boolean(info.isDefault);
  }
  return true;
}

// The PIN is held in a SecretString, so there is no wipe to write on the way out. A request that
// fails finish() never reaches the key and so cannot cost a try.
bool Dispatcher::pinCheck(Reader& r, Writer& w, PinCheckCall call) {
  const std::string serial = r.str(kMaxSerial);
  const secrets::SecretString pin = r.secret(kMaxPin);
  const bool ok = r.finish();
  VirtualKey* key = ok ? keyFor(serial, true, w) : nullptr;
  if (key) {
    uint32_t left = 0;
    w.u32((key->*call)(pin, &left));
    // Sent after success and failure alike, so a client that got past the key lookup reads two
    // numbers: the code and the tries left.
    w.u32(left);
  }
  return ok;
}

// The first PIN is the one that authorises the change and the second is the new one. For ChangePin
// and ChangeAdminPin the first is the old PIN; for UnblockPin it is the administrator's.
bool Dispatcher::pinReplace(Reader& r, Writer& w, PinReplaceCall call) {
  const std::string serial = r.str(kMaxSerial);
  const secrets::SecretString oldPin = r.secret(kMaxPin);
  const secrets::SecretString newPin = r.secret(kMaxPin);
  const bool ok = r.finish();
  VirtualKey* key = ok ? keyFor(serial, true, w) : nullptr;
  if (key) {
    uint32_t left = 0;
    w.u32((key->*call)(oldPin, newPin, &left));
    w.u32(left);
  }
  return ok;
}

bool Dispatcher::exportPublicKey(Reader& r, Writer& w) {
  const std::string serial = r.str(kMaxSerial);
  if (!r.finish()) return false;
  VirtualKey* key = keyFor(serial, true, w);
  if (!key) return true;
  ECCPUBLICKEYBLOB blob{};
  const uint32_t code = key->ExportPublicKey(&blob);
  w.u32(code);
  if (code == SAR_OK) writePublicKey(w, blob);
  return true;
}

bool Dispatcher::genKeyPair(Reader& r, Writer& w, CallerId caller) {
  const std::string serial = r.str(kMaxSerial);
  const uint64_t login = readId(r);
  if (!r.finish()) return false;
  // The words of a new key pair are the owner's: only the user state may replace the
  // key pair and see them.
  VirtualKey* key = keyInUserState(serial, login, caller, w);
  if (!key) return true;
  ECCPUBLICKEYBLOB blob{};
  std::string words;
  // Both results are local and go into the response only on SAR_OK: first the public key, then the
  // words.
  const uint32_t code = key->GenerateKeyPair(&words, &blob);
  w.u32(code);
  if (code == SAR_OK) {
    writePublicKey(w, blob);
    w.str(words);
  }
  // Clears the local copy of the words whatever the code was. It has to follow w.str(), which
  // still reads them.
  secrets::Wipe(words);
  return true;
}

// The login id comes after the words in this request, and the reads must keep that order. The
// state check runs only on a complete request, and the answer carries the public key but not the
// words, which the caller already has.
bool Dispatcher::recoverKeyPair(Reader& r, Writer& w, CallerId caller) {
  const std::string serial = r.str(kMaxSerial);
  const secrets::SecretString words = r.secret(kMaxMnemonic);
  const uint64_t login = readId(r);
  const bool ok = r.finish();
  VirtualKey* key = ok ? keyInUserState(serial, login, caller, w) : nullptr;
  if (key) {
    ECCPUBLICKEYBLOB blob{};
    const uint32_t code = key->RecoverKeyPair(words, &blob);
    w.u32(code);
    if (code == SAR_OK) writePublicKey(w, blob);
  }
  return ok;
}

bool Dispatcher::fpGetInfo(Reader& r, Writer& w) {
  const std::string serial = r.str(kMaxSerial);
  if (!r.finish()) return false;
  VirtualKey* key = keyFor(serial, true, w);
  if (!key) return true;
  FingerInfo info;
  const uint32_t code = key->GetFingerInfo(&info);
  w.u32(code);
  if (code == SAR_OK) {
    FpInfo out;
    out.enrollCount = info.enrollCount;
    out.maxCount = info.maxCount;
    // The key returns records in the library's own structure; each is converted so that its name
    // travels as a string and not as a padded array.
    for (const FP_RECORD& rec : info.records) out.records.push_back(toRecordInfo(rec));
    encode(w, out);
  }
  return true;
}

// Changing a record needs the caller's live login on this key, and keyInUserState has already
// written the code when that is missing.
bool Dispatcher::fpSetAttr(Reader& r, Writer& w, CallerId caller) {
  const std::string serial = r.str(kMaxSerial);
  const uint32_t id = r.u32();
  const uint32_t attr = r.u32();
  const uint64_t login = readId(r);
  if (!r.finish()) return false;
  if (VirtualKey* key = keyInUserState(serial, login, caller, w)) w.u32(key->SetAttr(id, attr));
  return true;
}

bool Dispatcher::fpRegister(Reader& r, Writer& w, CallerId caller) {
  const std::string serial = r.str(kMaxSerial);
  FP_RECORD record{};
  record.uId = r.u32();
  // One byte less than the array is allowed. As the record starts zeroed, the copy below always
  // leaves a terminating zero: in an array of N bytes the longest name fills N - 1.
  const std::string name = r.str(sizeof record.name - 1);
  record.uAttr = r.u32();
  const uint64_t login = readId(r);
  if (!r.finish()) return false;
  std::memcpy(record.name, name.data(), name.size());
  // keyFor is used here and not keyInUserState, so that a missing login can be answered after the
  // wait below. An unknown or unplugged key is still refused at once.
  VirtualKey* key = keyFor(serial, true, w);
  if (!key) return true;
  // Refused before the key's enrolment is touched: a caller without the user state
  // neither adds a finger nor disturbs the owner's running enrolment. Like the key's
  // other refusals of a touch, the answer takes the sensor's bound, so that a loop
  // asking again at once never spins.
  if (const uint32_t code = tokens_.userState(login, caller, serial); code != SAR_OK) {
    std::this_thread::sleep_for(kSampleWait);
    w.u32(code);
    return true;
  }
  // The key gets the caller's id along with the record; callerGone and callHungUp later use the
  // same id to abandon the enrolment.
  w.u32(key->Register(record, caller));
  return true;
}

bool Dispatcher::fpStopRegister(Reader& r, Writer& w) {
  const std::string serial = r.str(kMaxSerial);
  const uint32_t id = r.u32();
  if (!r.finish()) return false;
  if (VirtualKey* key = keyFor(serial, true, w)) w.u32(key->StopRegister(id));
  return true;
}

// Two numbers must not be confused here: the first tells whether the question could be answered,
// and the second, sent only on SAR_OK, is the status itself.
bool Dispatcher::fpGetStatus(Reader& r, Writer& w) {
  const std::string serial = r.str(kMaxSerial);
  if (!r.finish()) return false;
  VirtualKey* key = keyFor(serial, true, w);
  if (!key) return true;
  uint32_t status = 0;
  const uint32_t code = key->GetStatus(&status);
  w.u32(code);
  if (code == SAR_OK) w.u32(status);
  return true;
}

// The matched value is sent only with SAR_OK, so the initial 0 never reaches the client as if it
// were a result.
bool Dispatcher::fpMatch(Reader& r, Writer& w) {
  const std::string serial = r.str(kMaxSerial);
  if (!r.finish()) return false;
  VirtualKey* key = keyFor(serial, true, w);
  if (!key) return true;
  uint32_t matched = 0;
  const uint32_t code = key->Match(&matched);
  w.u32(code);
  if (code == SAR_OK) w.u32(matched);
  return true;
}

}  // namespace vkey::daemon
