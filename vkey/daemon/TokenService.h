// The daemon's side of a token's standard functions: logins and the private-key
// operations they allow, session keys and their SM4 streams, hashes, device sessions
// with their challenge, authentication and lock, and the device's own settings.
#pragma once

#include <span>
#include <string_view>

#include "vkey/daemon/KeyHost.h"
#include "vkey/daemon/TokenObjects.h"
#include "vkey/protocol/Ops.h"
#include "vkey/protocol/Wire.h"

namespace vkey::daemon {

class TokenService {
 public:
  explicit TokenService(KeyHost& host) : host_(host) {}

  // Handles one of the Token* ops; false for a malformed request.
  bool handle(proto::Op op, proto::Reader& r, proto::Writer& w, CallerId caller);

  // The user state that every change to the owner's assets needs: SAR_OK when `login`
  // is a live login of the caller on that key, else SAR_USER_NOT_LOGGED_IN.
  uint32_t userState(ObjectId login, CallerId caller, std::string_view serial);
  // The same for requests that name no application (the biometric framework's): any
  // live login of the caller on that key.
  uint32_t anyUserState(CallerId caller, std::string_view serial) const;

  void callerGone(CallerId caller) { objects_.removeOwner(caller); }
  // The key was pulled out or reset: its logins, sessions and keys end.
  void keyGone(std::string_view serial) { objects_.removeKey(serial); }

 private:
  using Reader = proto::Reader;
  using Writer = proto::Writer;

  // The request of one op of the token family (Ops.h), made from the op list: each op
  // has its own, and one the list names but the token lacks fails the link.
  template <proto::Op op>
  bool serve(Reader& r, Writer& w, CallerId caller);

  // A hosted, plugged key, or null with the failure code written.
  VirtualKey* pluggedKey(std::string_view serial, Writer& w) const;
  // The serial of the caller's login, or the code to answer.
  uint32_t loginSerial(ObjectId login, CallerId caller, std::string& serial);

  // Logins and the key pair (TokenService.cpp).
  bool login(Reader& r, Writer& w, CallerId caller);
  bool matchLogin(Reader& r, Writer& w, CallerId caller);
  bool release(Reader& r, Writer& w, CallerId caller);
  bool sign(Reader& r, Writer& w, CallerId caller);
  bool importSessionKey(Reader& r, Writer& w, CallerId caller);
  bool containerType(Reader& r, Writer& w);
  // Session keys and hashes (TokenCiphers.cpp).
  bool setSymmKey(Reader& r, Writer& w, CallerId caller);
  bool cipherInit(Reader& r, Writer& w, CallerId caller);
  bool cipher(Reader& r, Writer& w, CallerId caller);
  bool digestInit(Reader& r, Writer& w, CallerId caller);
  bool digest(Reader& r, Writer& w, CallerId caller);
  bool verify(Reader& r, Writer& w);
  bool encrypt(Reader& r, Writer& w);
  // Device sessions and settings (TokenDevice.cpp).
  bool openDevice(Reader& r, Writer& w, CallerId caller);
  bool random(Reader& r, Writer& w, CallerId caller);
  bool devAuth(Reader& r, Writer& w, CallerId caller);
  bool changeDevAuthKey(Reader& r, Writer& w, CallerId caller);
  bool lockDevice(Reader& r, Writer& w, CallerId caller);
  bool unlockDevice(Reader& r, Writer& w, CallerId caller);
  bool devInfo(Reader& r, Writer& w);
  bool setLabel(Reader& r, Writer& w, CallerId caller);

  KeyHost& host_;
  TokenObjects objects_;
};

}  // namespace vkey::daemon
