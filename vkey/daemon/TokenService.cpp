// Logins, and the private-key operations only a login allows.
#include "vkey/daemon/TokenService.h"

#include <string.h>

#include "vkey/protocol/TokenOps.h"

namespace vkey::daemon {

using namespace proto;

namespace {

void wipe(std::string& s) {
  if (!s.empty()) ::explicit_bzero(s.data(), s.size());
}

void wipe(std::vector<uint8_t>& v) {
  if (!v.empty()) ::explicit_bzero(v.data(), v.size());
}

}  // namespace

bool TokenService::handle(Op op, Reader& r, Writer& w, CallerId caller) {
  switch (op) {
    case Op::TokenLogin:
      return login(r, w, caller);
    case Op::TokenMatchLogin:
      return matchLogin(r, w, caller);
    case Op::TokenRelease:
      return release(r, w, caller);
    case Op::TokenSign:
      return sign(r, w, caller);
    case Op::TokenImportSessionKey:
      return importSessionKey(r, w, caller);
    case Op::TokenContainerType:
      return containerType(r, w);
    case Op::TokenSetSymmKey:
      return setSymmKey(r, w, caller);
    case Op::TokenCipherInit:
      return cipherInit(r, w, caller);
    case Op::TokenCipher:
      return cipher(r, w, caller);
    case Op::TokenDigestInit:
      return digestInit(r, w, caller);
    case Op::TokenDigest:
      return digest(r, w, caller);
    case Op::TokenVerify:
      return verify(r, w);
    case Op::TokenEncrypt:
      return encrypt(r, w);
    case Op::TokenOpenDevice:
      return openDevice(r, w, caller);
    case Op::TokenRandom:
      return random(r, w, caller);
    case Op::TokenDevAuth:
      return devAuth(r, w, caller);
    case Op::TokenChangeDevAuthKey:
      return changeDevAuthKey(r, w, caller);
    case Op::TokenLock:
      return lockDevice(r, w, caller);
    case Op::TokenUnlock:
      return unlockDevice(r, w, caller);
    case Op::TokenDevInfo:
      return devInfo(r, w);
    case Op::TokenSetLabel:
      return setLabel(r, w, caller);
    default:
      return false;
  }
}

VirtualKey* TokenService::pluggedKey(std::string_view serial, Writer& w) const {
  VirtualKey* key = host_.find(serial);
  if (!key) {
    w.u32(SAR_INVALIDPARAMERR);
    return nullptr;
  }
  if (!key->IsPlugged()) {
    w.u32(SAR_DEVICE_REMOVED);
    return nullptr;
  }
  return key;
}

uint32_t TokenService::loginSerial(ObjectId login, CallerId caller, std::string& serial) {
  return objects_.with(login, caller, ObjectKind::Login, SAR_USER_NOT_LOGGED_IN,
                       [&](TokenObject& o) {
                         serial = o.serial;
                         return SAR_OK;
                       });
}

uint32_t TokenService::userState(ObjectId login, CallerId caller, std::string_view serial) {
  std::string loginKey;
  if (loginSerial(login, caller, loginKey) != SAR_OK || loginKey != serial) {
    return SAR_USER_NOT_LOGGED_IN;
  }
  return SAR_OK;
}

uint32_t TokenService::anyUserState(CallerId caller, std::string_view serial) const {
  return objects_.holds(caller, ObjectKind::Login, serial) ? SAR_OK : SAR_USER_NOT_LOGGED_IN;
}

bool TokenService::login(Reader& r, Writer& w, CallerId caller) {
  const std::string serial = r.str(kMaxSerial);
  std::string pin = r.str(kMaxPin);
  const bool ok = r.finish();
  const uint32_t room = ok ? objects_.room(caller) : SAR_OK;
  if (room != SAR_OK) {
    // No try is spent on a login that could not be kept.
    w.u32(room);
    w.u32(0);
    writeId(w, 0);
  }
  VirtualKey* key = ok && room == SAR_OK ? pluggedKey(serial, w) : nullptr;
  if (key) {
    uint32_t left = 0;
    const uint32_t code = key->VerifyPin(pin, &left);
    w.u32(code);
    w.u32(left);
    writeId(w, code == SAR_OK ? objects_.add(ObjectKind::Login, caller, serial) : 0);
  }
  wipe(pin);
  return ok;
}

bool TokenService::matchLogin(Reader& r, Writer& w, CallerId caller) {
  const std::string serial = r.str(kMaxSerial);
  if (!r.finish()) return false;
  if (const uint32_t room = objects_.room(caller); room != SAR_OK) {
    w.u32(room);
    w.u32(0);
    writeId(w, 0);
    return true;
  }
  VirtualKey* key = pluggedKey(serial, w);
  if (!key) return true;
  uint32_t matched = 0;
  // Match answers 0 only for a stored finger bound for encryption.
  const uint32_t code = key->Match(&matched);
  w.u32(code);
  w.u32(matched);
  writeId(w, code == SAR_OK ? objects_.add(ObjectKind::Login, caller, serial) : 0);
  return true;
}

bool TokenService::release(Reader& r, Writer& w, CallerId caller) {
  const ObjectId id = readId(r);
  if (!r.finish()) return false;
  w.u32(objects_.remove(id, caller) ? SAR_OK : SAR_INVALIDHANDLEERR);
  return true;
}

bool TokenService::sign(Reader& r, Writer& w, CallerId caller) {
  const ObjectId login = readId(r);
  const std::vector<uint8_t> digest = r.bytes(64);
  if (!r.finish()) return false;
  std::string serial;
  if (const uint32_t code = loginSerial(login, caller, serial); code != SAR_OK) {
    w.u32(code);
    return true;
  }
  VirtualKey* key = pluggedKey(serial, w);
  if (!key) return true;
  sm2::Scalar sigR{};
  sm2::Scalar sigS{};
  const uint32_t code = key->SignDigest(digest, &sigR, &sigS);
  w.u32(code);
  if (code == SAR_OK) {
    w.fixed(sigR);
    w.fixed(sigS);
  }
  return true;
}

bool TokenService::importSessionKey(Reader& r, Writer& w, CallerId caller) {
  const ObjectId login = readId(r);
  const uint32_t alg = r.u32();
  const std::vector<uint8_t> blob = r.bytes(kMaxEccBlob);
  if (!r.finish()) return false;
  if (alg != SGD_SM4_ECB && alg != SGD_SM4_CBC) {
    w.u32(SAR_NOTSUPPORTYETERR);
    return true;
  }
  std::string serial;
  if (const uint32_t code = loginSerial(login, caller, serial); code != SAR_OK) {
    w.u32(code);
    return true;
  }
  if (const uint32_t room = objects_.room(caller); room != SAR_OK) {
    w.u32(room);
    return true;
  }
  VirtualKey* key = pluggedKey(serial, w);
  if (!key) return true;
  std::optional<sm2::Ciphertext> wrapped = sm2::ParseCipherBlob(blob, kMaxEccData);
  if (!wrapped) {
    w.u32(SAR_INDATALENERR);
    return true;
  }
  std::vector<uint8_t> plain;
  uint32_t code = key->DecryptWithKeyPair(*wrapped, &plain);
  if (code == SAR_OK && plain.size() != kSm4KeyBytes) code = SAR_INDATALENERR;
  ObjectId id = 0;
  if (code == SAR_OK) {
    id = objects_.add(ObjectKind::Key, caller, serial);
    objects_.with(id, caller, ObjectKind::Key, SAR_FAIL, [&](TokenObject& o) {
      o.mode = alg == SGD_SM4_CBC ? Sm4Mode::Cbc : Sm4Mode::Ecb;
      std::copy(plain.begin(), plain.end(), o.key.begin());
      return SAR_OK;
    });
  }
  wipe(plain);
  w.u32(code);
  if (code == SAR_OK) writeId(w, id);
  return true;
}

bool TokenService::containerType(Reader& r, Writer& w) {
  const std::string serial = r.str(kMaxSerial);
  if (!r.finish()) return false;
  VirtualKey* key = pluggedKey(serial, w);
  if (!key) return true;
  w.u32(SAR_OK);
  w.u32(key->HasKeyPair() ? SKF_CONTAINER_ECC : SKF_CONTAINER_EMPTY);
  return true;
}

}  // namespace vkey::daemon
