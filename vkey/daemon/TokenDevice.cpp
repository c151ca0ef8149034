// Device sessions: the random that device authentication encrypts, the
// authentication itself, the device authentication key, the device lock, and the
// device's information and label.

#include <algorithm>
#include <array>

#include "common/Secrets/Wipe.h"
#include "vkey/core/Random.h"
#include "vkey/daemon/TokenService.h"
#include "vkey/protocol/TokenOps.h"

namespace vkey::daemon {

using namespace proto;

namespace {

// The key's store as the device information reports it.
constexpr uint32_t kTotalSpace = 64 * 1024;
// Longest wait of one lock request; the library asks again for longer timeouts, so a
// request never outlives the client's reply timeout.
constexpr uint32_t kMaxLockWaitMs = 5000;
// Another session holds the device: nothing is done for this one.
constexpr uint32_t kDeviceBusy = SAR_FAIL;
// The shortest random that may serve as a device authentication's challenge: with
// fewer bytes an old answer would soon come round again.
constexpr uint32_t kMinChallengeBytes = 8;

}  // namespace

bool TokenService::openDevice(Reader& r, Writer& w, CallerId caller) {
  const std::string serial = r.str(kMaxSerial);
  if (!r.finish()) return false;
  if (const uint32_t room = objects_.room(caller); room != SAR_OK) {
    w.u32(room);
    return true;
  }
  if (!pluggedKey(serial, w)) return true;
  w.u32(SAR_OK);
  writeId(w, objects_.add(ObjectKind::Device, caller, serial));
  return true;
}

bool TokenService::random(Reader& r, Writer& w, CallerId caller) {
  const ObjectId device = readId(r);
  const uint32_t length = r.u32();
  if (!r.finish()) return false;
  std::vector<uint8_t> out;
  const uint32_t code =
      objects_.with(device, caller, ObjectKind::Device, SAR_INVALIDHANDLEERR, [&](TokenObject& o) {
        if (length == 0 || length > kMaxRandom) return SAR_INVALIDPARAMERR;
        if (o.lockedByOther) return kDeviceBusy;
        out.resize(length);
        if (!FillRandom(out)) return SAR_GENRANDERR;
        // The challenge of a device authentication: the random, zero-padded to a block.
        // A shorter random is handed out but answers no authentication.
        o.challenge.fill(0);
        std::copy_n(out.begin(), std::min<size_t>(out.size(), o.challenge.size()),
                    o.challenge.begin());
        o.challengeSet = length >= kMinChallengeBytes;
        return SAR_OK;
      });
  w.u32(code);
  if (code == SAR_OK) w.bytes(out);
  return true;
}

bool TokenService::devAuth(Reader& r, Writer& w, CallerId caller) {
  const ObjectId device = readId(r);
  const std::vector<uint8_t> cryptogram = r.bytes(64);
  if (!r.finish()) return false;
  std::array<uint8_t, kSm4BlockBytes> challenge{};
  VirtualKey* key = nullptr;
  uint32_t code =
      objects_.with(device, caller, ObjectKind::Device, SAR_INVALIDHANDLEERR, [&](TokenObject& o) {
        if (o.lockedByOther) return kDeviceBusy;
        if (cryptogram.size() != kSm4BlockBytes) return SAR_INDATALENERR;
        if (!o.challengeSet) return SAR_NOTINITIALIZEERR;
        key = host_.find(o.serial);
        if (!key || !key->IsPlugged()) return SAR_DEVICE_REMOVED;
        // One answer per random: a wrong guess needs a new random.
        o.challengeSet = false;
        o.authenticated = false;
        challenge = o.challenge;
        return SAR_OK;
      });
  // The key writes a wrong answer to disk: not while every session waits for the store.
  if (code == SAR_OK) code = key->AuthenticateDevice(challenge, cryptogram);
  secrets::Wipe(challenge.data(), challenge.size());
  if (code == SAR_OK) {
    code =
        objects_.with(device, caller, ObjectKind::Device, SAR_INVALIDHANDLEERR, [](TokenObject& o) {
          o.authenticated = true;
          return SAR_OK;
        });
  }
  w.u32(code);
  return true;
}

bool TokenService::changeDevAuthKey(Reader& r, Writer& w, CallerId caller) {
  const ObjectId device = readId(r);
  std::vector<uint8_t> newKey = r.bytes(64);
  if (!r.finish()) return false;
  w.u32(
      objects_.with(device, caller, ObjectKind::Device, SAR_INVALIDHANDLEERR, [&](TokenObject& o) {
        if (o.lockedByOther) return kDeviceBusy;
        if (!o.authenticated) return SAR_FAIL;
        VirtualKey* key = host_.find(o.serial);
        if (!key || !key->IsPlugged()) return SAR_DEVICE_REMOVED;
        return key->ChangeDevAuthKey(newKey);
      }));
  secrets::Wipe(newKey.data(), newKey.size());
  return true;
}

bool TokenService::lockDevice(Reader& r, Writer& w, CallerId caller) {
  const ObjectId device = readId(r);
  const uint32_t waitMs = r.u32();
  if (!r.finish()) return false;
  w.u32(objects_.lock(device, caller, std::chrono::milliseconds(std::min(waitMs, kMaxLockWaitMs))));
  return true;
}

bool TokenService::unlockDevice(Reader& r, Writer& w, CallerId caller) {
  const ObjectId device = readId(r);
  if (!r.finish()) return false;
  w.u32(objects_.unlock(device, caller));
  return true;
}

bool TokenService::devInfo(Reader& r, Writer& w) {
  const std::string serial = r.str(kMaxSerial);
  if (!r.finish()) return false;
  VirtualKey* key = pluggedKey(serial, w);
  if (!key) return true;
  const size_t used = std::min<size_t>(key->StoredBytes(), kTotalSpace);
  w.u32(SAR_OK);
  w.str(key->Label());
  w.u32(kTotalSpace);
  w.u32(kTotalSpace - static_cast<uint32_t>(used));
  return true;
}

bool TokenService::setLabel(Reader& r, Writer& w, CallerId caller) {
  const std::string serial = r.str(kMaxSerial);
  const std::string label = r.str(255);
  const ObjectId login = readId(r);
  if (!r.finish()) return false;
  VirtualKey* key = pluggedKey(serial, w);
  if (!key) return true;
  if (const uint32_t code = userState(login, caller, serial); code != SAR_OK) {
    w.u32(code);
    return true;
  }
  w.u32(key->SetLabel(label));
  return true;
}

}  // namespace vkey::daemon
