// Logins, and the private-key operations only a login allows.
#include "vkey/daemon/TokenService.h"

#include "common/Secrets/Wipe.h"
#include "vkey/protocol/TokenOps.h"

namespace vkey::daemon {

using namespace proto;

// What each op of the token family runs; the token's half of the op list.
template <>
bool TokenService::serve<Op::TokenLogin>(Reader& r, Writer& w, CallerId caller) {
  return login(r, w, caller);
}

// handle() below names each of these specializations, and C++ wants an explicit specialization
// declared before the first use that would instantiate it, so they stay above it.
template <>
bool TokenService::serve<Op::TokenMatchLogin>(Reader& r, Writer& w, CallerId caller) {
  return matchLogin(r, w, caller);
}

template <>
bool TokenService::serve<Op::TokenRelease>(Reader& r, Writer& w, CallerId caller) {
  return release(r, w, caller);
}

template <>
bool TokenService::serve<Op::TokenSign>(Reader& r, Writer& w, CallerId caller) {
  return sign(r, w, caller);
}

template <>
bool TokenService::serve<Op::TokenImportSessionKey>(Reader& r, Writer& w, CallerId caller) {
  return importSessionKey(r, w, caller);
}

// The CallerId stays unnamed because containerType() asks for no login and answers each client
// alike.
template <>
bool TokenService::serve<Op::TokenContainerType>(Reader& r, Writer& w, CallerId) {
  return containerType(r, w);
}

template <>
bool TokenService::serve<Op::TokenSetSymmKey>(Reader& r, Writer& w, CallerId caller) {
  return setSymmKey(r, w, caller);
}

template <>
bool TokenService::serve<Op::TokenCipherInit>(Reader& r, Writer& w, CallerId caller) {
  return cipherInit(r, w, caller);
}

template <>
bool TokenService::serve<Op::TokenCipher>(Reader& r, Writer& w, CallerId caller) {
  return cipher(r, w, caller);
}

template <>
bool TokenService::serve<Op::TokenDigestInit>(Reader& r, Writer& w, CallerId caller) {
  return digestInit(r, w, caller);
}

template <>
bool TokenService::serve<Op::TokenDigest>(Reader& r, Writer& w, CallerId caller) {
  return digest(r, w, caller);
}

template <>
bool TokenService::serve<Op::TokenVerify>(Reader& r, Writer& w, CallerId) {
  return verify(r, w);
}

template <>
bool TokenService::serve<Op::TokenEncrypt>(Reader& r, Writer& w, CallerId) {
  return encrypt(r, w);
}

template <>
bool TokenService::serve<Op::TokenOpenDevice>(Reader& r, Writer& w, CallerId caller) {
  return openDevice(r, w, caller);
}

template <>
bool TokenService::serve<Op::TokenRandom>(Reader& r, Writer& w, CallerId caller) {
  return random(r, w, caller);
}

template <>
bool TokenService::serve<Op::TokenDevAuth>(Reader& r, Writer& w, CallerId caller) {
  return devAuth(r, w, caller);
}

template <>
bool TokenService::serve<Op::TokenChangeDevAuthKey>(Reader& r, Writer& w, CallerId caller) {
  return changeDevAuthKey(r, w, caller);
}

template <>
bool TokenService::serve<Op::TokenLock>(Reader& r, Writer& w, CallerId caller) {
  return lockDevice(r, w, caller);
}

template <>
bool TokenService::serve<Op::TokenUnlock>(Reader& r, Writer& w, CallerId caller) {
  return unlockDevice(r, w, caller);
}

template <>
bool TokenService::serve<Op::TokenDevInfo>(Reader& r, Writer& w, CallerId) {
  return devInfo(r, w);
}

template <>
bool TokenService::serve<Op::TokenSetLabel>(Reader& r, Writer& w, CallerId caller) {
  return setLabel(r, w, caller);
}

// Turns the op into a call of its serve<> through a switch made from the op list, and passes on
// its result. False is also the answer for an op outside the token family, with nothing written.
bool TokenService::handle(Op op, Reader& r, Writer& w, CallerId caller) {
// Entries of these two families expand to nothing, so their ops get no case here and fall to the
// default.
#define VKEY_TOKEN_ROUTE_Device(name)
#define VKEY_TOKEN_ROUTE_Stream(name)
#define VKEY_TOKEN_ROUTE_Token(name) \
  case Op::name:                     \
    return serve<Op::name>(r, w, caller);
// Pastes the family onto the macro name: an entry TokenSign of family Token becomes
// VKEY_TOKEN_ROUTE_Token(TokenSign), which yields the case that returns serve<Op::TokenSign>. The
// number and side are not used.
#define VKEY_TOKEN_ROUTE(name, number, side, family) VKEY_TOKEN_ROUTE_##family(name)
  switch (op) {
    VKEY_PROTOCOL_OPS(VKEY_TOKEN_ROUTE)
    default:
      return false;
  }
#undef VKEY_TOKEN_ROUTE
#undef VKEY_TOKEN_ROUTE_Token
#undef VKEY_TOKEN_ROUTE_Stream
#undef VKEY_TOKEN_ROUTE_Device
}

// On null the reply already holds its code, so a caller must add nothing more and just end the
// request. Callers still return true then, since the request itself was well formed.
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

// Looks the login up by id, owner and kind together, and copies the serial out inside the
// callback, so that callers go on with a string of their own.
uint32_t TokenService::loginSerial(ObjectId login, CallerId caller, std::string& serial) {
  return objects_.with(login, caller, ObjectKind::Login, SAR_USER_NOT_LOGGED_IN,
                       [&](TokenObject& o) {
                         serial = o.serial;
                         return SAR_OK;
                       });
}

// A live login is not enough: its serial must equal the one asked about, so a login on one key
// does not count for another. Both failures give the same code.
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
  const secrets::SecretString pin = r.secret(kMaxPin);
  const bool ok = r.finish();
  // A malformed request skips the room check and keeps SAR_OK, so the block below writes nothing
  // for it and the method just returns false.
  const uint32_t room = ok ? objects_.room(caller) : SAR_OK;
  if (room != SAR_OK) {
    // No try is spent on a login that could not be kept.
    w.u32(room);
    w.u32(0);
    writeId(w, 0);
  }
  // pluggedKey() writes a code of its own on failure, so it must not run after a malformed request
  // or once the room code is in the reply.
  VirtualKey* key = ok && room == SAR_OK ? pluggedKey(serial, w) : nullptr;
  if (key) {
    uint32_t left = 0;
    const uint32_t code = key->VerifyPin(pin, &left);
    w.u32(code);
    w.u32(left);
    // After a PIN check the reply has three fields: the code, left, and the login's id, which is 0
    // when the PIN was refused. A key that is absent or unplugged answers with the code alone.
    writeId(w, code == SAR_OK ? objects_.add(ObjectKind::Login, caller, serial) : 0);
  }
  return ok;
}

bool TokenService::matchLogin(Reader& r, Writer& w, CallerId caller) {
  const std::string serial = r.str(kMaxSerial);
  if (!r.finish()) return false;
  // Asked before Match runs, so no match is used up on a login that could not be stored. The
  // refusal keeps the three fields of a full reply, with zeros after the code.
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
  // No kind is named, only the id and its owner, so this one op serves for logins and session keys
  // alike.
  w.u32(objects_.remove(id, caller) ? SAR_OK : SAR_INVALIDHANDLEERR);
  return true;
}

bool TokenService::sign(Reader& r, Writer& w, CallerId caller) {
  const ObjectId login = readId(r);
  const std::vector<uint8_t> digest = r.bytes(64);
  if (!r.finish()) return false;
  // The key is found through the login's serial, not through one in the request, so a caller can
  // sign only with the key it logged in to.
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
  // The two halves of the signature follow only a SAR_OK; after another code the reply ends.
  if (code == SAR_OK) {
    w.fixed(sigR);
    w.fixed(sigS);
  }
  return true;
}

// Unwraps a session key with the token's own key pair and keeps it as a Key object of the caller.
// The checks that need no private key come first, so a request that fails one of them never
// reaches the decryption.
bool TokenService::importSessionKey(Reader& r, Writer& w, CallerId caller) {
  const ObjectId login = readId(r);
  const uint32_t alg = r.u32();
  const std::vector<uint8_t> blob = r.bytes(kMaxEccBlob);
  if (!r.finish()) return false;
  // Tested ahead of the login, so another algorithm gets SAR_NOTSUPPORTYETERR even from a caller
  // that is not logged in.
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
  // The copy into o.key takes its length from plain, so a key of another size has to be turned
  // away here: 32 decrypted bytes, for instance, give SAR_INDATALENERR and no object.
  if (code == SAR_OK && plain.size() != kSm4KeyBytes) code = SAR_INDATALENERR;
  ObjectId id = 0;
  if (code == SAR_OK) {
    // The object is added first, then given its mode and key bytes through with(). Its id leaves
    // only with the reply, after both are set. Just two algorithms pass the check above, so what
    // is not CBC is ECB.
    id = objects_.add(ObjectKind::Key, caller, serial);
    objects_.with(id, caller, ObjectKind::Key, SAR_FAIL, [&](TokenObject& o) {
      o.mode = alg == SGD_SM4_CBC ? Sm4Mode::Cbc : Sm4Mode::Ecb;
      std::copy(plain.begin(), plain.end(), o.key.begin());
      return SAR_OK;
    });
  }
  // Reached whether the decryption worked or not. Keep early returns out of the lines between it
  // and DecryptWithKeyPair, or the plain key would stay behind in freed memory.
  secrets::Wipe(plain.data(), plain.size());
  w.u32(code);
  // Unlike a login reply, a failure here carries no zero id, just the code.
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
