// Turns one request into one response against the hosted keys.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vkey/daemon/Caller.h"
#include "vkey/daemon/KeyHost.h"
#include "vkey/daemon/TokenService.h"
#include "vkey/protocol/Ops.h"
#include "vkey/protocol/Wire.h"

namespace vkey::daemon {

// A key that the daemon does not host.
inline constexpr uint32_t kUnknownKey = SAR_INVALIDPARAMERR;

class Dispatcher {
 public:
  explicit Dispatcher(KeyHost& host) : host_(host), tokens_(host) {}

  // The response payload (result code first), or nothing when the request is
  // malformed: then the connection is closed. Subscribe is not handled here.
  // Enrolments and token objects remember the caller that made them.
  std::optional<proto::WipedBytes> handle(proto::Op op, std::span<const uint8_t> payload,
                                          const Caller& caller = {});

  // The process has no connection left: its unfinished enrolments and everything it
  // holds in the token are discarded.
  void callerGone(CallerId caller);
  // A connection of the caller hung up while its call waited for the sensor: the
  // enrolment it served ends, and nothing else of the caller's.
  void callHungUp(CallerId caller);

 private:
  using Reader = proto::Reader;
  using Writer = proto::Writer;

  // The request of one op of the device family (Ops.h), made from the op list: each
  // op has its own, and one the list names but the daemon lacks fails the link.
  template <proto::Op op>
  bool serve(Reader& r, Writer& w, const Caller& caller);

  // Looks the key up; writes the failure code and returns null when it is unknown
  // or, for device access, not plugged.
  VirtualKey* keyFor(std::string_view serial, bool mustBePlugged, Writer& w) const;
  // A plugged key whose change the caller may make: `login` is its live login on that
  // key. Writes the failure code and returns null otherwise.
  VirtualKey* keyInUserState(std::string_view serial, uint64_t login, CallerId caller, Writer& w);
  // The same for the biometric-framework requests, which name no application: any live
  // login of the caller on that key.
  VirtualKey* keyOfLoggedInCaller(std::string_view serial, CallerId caller, Writer& w);

  // Device access (DispatchDevice.cpp). Each returns false for a malformed request.
  bool listKeys(Reader& r, Writer& w);
  bool resolveKey(Reader& r, Writer& w);
  // The user PIN and the administrator PIN alike: the key's call is the argument.
  using PinInfoCall = uint32_t (VirtualKey::*)(vkey::PinInfo*) const;
  using PinCheckCall = uint32_t (VirtualKey::*)(std::string_view, uint32_t*);
  using PinReplaceCall = uint32_t (VirtualKey::*)(std::string_view, std::string_view, uint32_t*);
  bool pinInfo(Reader& r, Writer& w, PinInfoCall call);
  bool pinCheck(Reader& r, Writer& w, PinCheckCall call);
  // Changing either PIN, or unblocking the user PIN with the administrator's.
  bool pinReplace(Reader& r, Writer& w, PinReplaceCall call);
  bool exportPublicKey(Reader& r, Writer& w);
  bool genKeyPair(Reader& r, Writer& w, CallerId caller);
  bool recoverKeyPair(Reader& r, Writer& w, CallerId caller);
  bool fpGetInfo(Reader& r, Writer& w);
  bool fpSetAttr(Reader& r, Writer& w, CallerId caller);
  bool fpRegister(Reader& r, Writer& w, CallerId caller);
  bool fpStopRegister(Reader& r, Writer& w);
  bool fpGetStatus(Reader& r, Writer& w);
  bool fpMatch(Reader& r, Writer& w);

  // Biometric-framework unit (DispatchUnit.cpp).
  bool listUnits(Reader& r, Writer& w);
  bool enrollBegin(Reader& r, Writer& w, const Caller& caller);
  bool enrollCapture(Reader& r, Writer& w);
  bool enrollCommit(Reader& r, Writer& w, CallerId caller);
  bool enrollDiscard(Reader& r, Writer& w);
  bool cancel(Reader& r, Writer& w);
  bool enumEnrollments(Reader& r, Writer& w, const Caller& caller);
  bool deleteTemplate(Reader& r, Writer& w, const Caller& caller);
  // The owner a login-template op acts for: in the machine-wide daemon the caller's own
  // uid (root may name anyone), elsewhere the identity the client names. False when the
  // client named someone else's identity.
  static bool templateOwner(const Caller& caller, const std::string& named, std::string& owner);
  bool controlUnit(Reader& r, Writer& w, CallerId caller);

  // Login proofs (DispatchLogin.cpp).
  bool loginProof(Reader& r, Writer& w, const Caller& caller);
  bool loginPublicKey(Reader& r, Writer& w);

  // Driving the key by hand (DispatchAdmin.cpp).
  bool status(Reader& r, Writer& w, const Caller& caller);
  bool createKey(Reader& r, Writer& w);
  bool plug(Reader& r, Writer& w, bool plugged);
  bool reset(Reader& r, Writer& w);
  bool touch(Reader& r, Writer& w);
  bool lift(Reader& r, Writer& w);
  // Which daemon answers, on which side.
  bool hello(Reader& r, Writer& w, const Caller& caller);
  // The named key, or the first plugged one for an empty serial.
  VirtualKey* sensorKey(std::string_view serial, Writer& w) const;

  KeyHost& host_;
  TokenService tokens_;  // the Token* ops
};

}  // namespace vkey::daemon
