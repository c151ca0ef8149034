/*
 * Takes a request from its op and raw payload to the bytes of its response. handle() refuses
 * unknown ops and ops of another socket, then sends the rest either to a serve<> specialisation or
 * to the token service. Handlers share one convention: false means a malformed request and
 * discards the response, while a refusal is a code in the response and returns true. The lookup
 * helpers at the end write that code themselves, so a handler that gets null adds nothing. The
 * specialisations must stay ahead of handle(), because C++ requires them to be declared before the
 * first use that would instantiate them.
 */
#include "vkey/daemon/Dispatcher.h"

namespace vkey::daemon {

using proto::Op;

// What each op of the device family runs; the daemon's half of the op list.
template <>
bool Dispatcher::serve<Op::ListKeys>(Reader& r, Writer& w, const Caller&) {
  return listKeys(r, w);
}

template <>
bool Dispatcher::serve<Op::ResolveKey>(Reader& r, Writer& w, const Caller&) {
  return resolveKey(r, w);
}

// The user PIN and the administrator PIN go through the same body; only the member pointer
// differs.
template <>
bool Dispatcher::serve<Op::GetPinInfo>(Reader& r, Writer& w, const Caller&) {
  return pinInfo(r, w, &VirtualKey::GetPinInfo);
}

template <>
bool Dispatcher::serve<Op::ChangePin>(Reader& r, Writer& w, const Caller&) {
  return pinReplace(r, w, &VirtualKey::ChangePin);
}

template <>
bool Dispatcher::serve<Op::ExportPublicKey>(Reader& r, Writer& w, const Caller&) {
  return exportPublicKey(r, w);
}

// The id is enough here, because logins are looked up by caller id; the peer's uid plays no part.
template <>
bool Dispatcher::serve<Op::GenKeyPair>(Reader& r, Writer& w, const Caller& caller) {
  return genKeyPair(r, w, caller.id);
}

template <>
bool Dispatcher::serve<Op::RecoverKeyPair>(Reader& r, Writer& w, const Caller& caller) {
  return recoverKeyPair(r, w, caller.id);
}

template <>
bool Dispatcher::serve<Op::FpGetInfo>(Reader& r, Writer& w, const Caller&) {
  return fpGetInfo(r, w);
}

template <>
bool Dispatcher::serve<Op::FpSetAttr>(Reader& r, Writer& w, const Caller& caller) {
  return fpSetAttr(r, w, caller.id);
}

template <>
bool Dispatcher::serve<Op::FpRegister>(Reader& r, Writer& w, const Caller& caller) {
  return fpRegister(r, w, caller.id);
}

template <>
bool Dispatcher::serve<Op::FpStopRegister>(Reader& r, Writer& w, const Caller&) {
  return fpStopRegister(r, w);
}

template <>
bool Dispatcher::serve<Op::FpGetStatus>(Reader& r, Writer& w, const Caller&) {
  return fpGetStatus(r, w);
}

template <>
bool Dispatcher::serve<Op::FpMatch>(Reader& r, Writer& w, const Caller&) {
  return fpMatch(r, w);
}

template <>
bool Dispatcher::serve<Op::ListUnits>(Reader& r, Writer& w, const Caller&) {
  return listUnits(r, w);
}

// The whole caller is passed and not just its id: templateOwner also needs the uid and whether
// this is the machine's daemon.
template <>
bool Dispatcher::serve<Op::EnrollBegin>(Reader& r, Writer& w, const Caller& caller) {
  return enrollBegin(r, w, caller);
}

template <>
bool Dispatcher::serve<Op::EnrollCapture>(Reader& r, Writer& w, const Caller&) {
  return enrollCapture(r, w);
}

template <>
bool Dispatcher::serve<Op::EnrollCommit>(Reader& r, Writer& w, const Caller& caller) {
  return enrollCommit(r, w, caller.id);
}

template <>
bool Dispatcher::serve<Op::EnrollDiscard>(Reader& r, Writer& w, const Caller&) {
  return enrollDiscard(r, w);
}

template <>
bool Dispatcher::serve<Op::Cancel>(Reader& r, Writer& w, const Caller&) {
  return cancel(r, w);
}

template <>
bool Dispatcher::serve<Op::EnumEnrollments>(Reader& r, Writer& w, const Caller& caller) {
  return enumEnrollments(r, w, caller);
}

template <>
bool Dispatcher::serve<Op::DeleteTemplate>(Reader& r, Writer& w, const Caller& caller) {
  return deleteTemplate(r, w, caller);
}

template <>
bool Dispatcher::serve<Op::ControlUnit>(Reader& r, Writer& w, const Caller& caller) {
  return controlUnit(r, w, caller.id);
}

// status() needs the side the request came in on to decide whether the finger on the sensor may be
// named.
template <>
bool Dispatcher::serve<Op::Status>(Reader& r, Writer& w, const Caller& caller) {
  return status(r, w, caller);
}

template <>
bool Dispatcher::serve<Op::CreateKey>(Reader& r, Writer& w, const Caller&) {
  return createKey(r, w);
}

// Plug and Unplug share one body, told apart by the flag; only the false one also drops the token
// state of the key.
template <>
bool Dispatcher::serve<Op::Plug>(Reader& r, Writer& w, const Caller&) {
  return plug(r, w, true);
}

template <>
bool Dispatcher::serve<Op::Unplug>(Reader& r, Writer& w, const Caller&) {
  return plug(r, w, false);
}

template <>
bool Dispatcher::serve<Op::Reset>(Reader& r, Writer& w, const Caller&) {
  return reset(r, w);
}

template <>
bool Dispatcher::serve<Op::Touch>(Reader& r, Writer& w, const Caller&) {
  return touch(r, w);
}

template <>
bool Dispatcher::serve<Op::Lift>(Reader& r, Writer& w, const Caller&) {
  return lift(r, w);
}

template <>
bool Dispatcher::serve<Op::Hello>(Reader& r, Writer& w, const Caller& caller) {
  return hello(r, w, caller);
}

template <>
bool Dispatcher::serve<Op::LoginProof>(Reader& r, Writer& w, const Caller& caller) {
  return loginProof(r, w, caller);
}

template <>
bool Dispatcher::serve<Op::LoginPublicKey>(Reader& r, Writer& w, const Caller&) {
  return loginPublicKey(r, w);
}

template <>
bool Dispatcher::serve<Op::GetAdminPinInfo>(Reader& r, Writer& w, const Caller&) {
  return pinInfo(r, w, &VirtualKey::GetAdminPinInfo);
}

template <>
bool Dispatcher::serve<Op::VerifyAdminPin>(Reader& r, Writer& w, const Caller&) {
  return pinCheck(r, w, &VirtualKey::VerifyAdminPin);
}

template <>
bool Dispatcher::serve<Op::ChangeAdminPin>(Reader& r, Writer& w, const Caller&) {
  return pinReplace(r, w, &VirtualKey::ChangeAdminPin);
}

// Unblocking has the shape of a PIN change, two PINs in and a count of tries out, so it shares
// pinReplace with the administrator PIN as the first of the two.
template <>
bool Dispatcher::serve<Op::UnblockPin>(Reader& r, Writer& w, const Caller&) {
  return pinReplace(r, w, &VirtualKey::UnblockPin);
}

std::optional<proto::WipedBytes> Dispatcher::handle(Op op, std::span<const uint8_t> payload,
                                                    const Caller& caller) {
  // The op may hold a number that names no enumerator. Such a request gets no response at all,
  // unlike a known op on the wrong socket below, which is answered with a code and keeps its
  // connection.
  if (!proto::isKnownOp(static_cast<uint16_t>(op))) return std::nullopt;
  Reader r(payload);
  Writer w;
  if (!proto::isServedOn(op, caller.side)) {
    w.u32(proto::kNotOnThisSocket);
    return w.take();
  }
  // Starts false so that an op which runs no handler, a Stream one or Op::Invalid, ends as
  // malformed.
  bool wellFormed = false;
  // The socket server answers Subscribe itself, and Event is never asked.
#define VKEY_ROUTE_Device(name) wellFormed = serve<Op::name>(r, w, caller);
// Token ops share a single handler, which gets the op to tell them apart.
#define VKEY_ROUTE_Token(name) wellFormed = tokens_.handle(op, r, w, caller.id);
#define VKEY_ROUTE_Stream(name)
// Each entry of the op list becomes one case. Pasting the family onto VKEY_ROUTE_ picks the macro
// above: family Token expands to VKEY_ROUTE_Token(name). A family without such a macro therefore
// fails to compile. The number and side go unused here, as the side was checked before the switch.
#define VKEY_ROUTE(name, number, side, family) \
  case Op::name:                               \
    VKEY_ROUTE_##family(name) break;
  switch (op) {
    VKEY_PROTOCOL_OPS(VKEY_ROUTE)
    case Op::Invalid:
      break;
  }
#undef VKEY_ROUTE
#undef VKEY_ROUTE_Stream
#undef VKEY_ROUTE_Token
#undef VKEY_ROUTE_Device
  // Whatever a handler wrote before it found the request malformed is dropped with the writer.
  if (!wellFormed) return std::nullopt;
  return w.take();
}

// After the code come two bytes, the daemon's mode and then the socket's side; clients depend on
// that order.
bool Dispatcher::hello(Reader& r, Writer& w, const Caller& caller) {
  if (!r.finish()) return false;
  w.u32(SAR_OK);
  w.u8(static_cast<uint8_t>(caller.machine ? proto::DaemonMode::Machine : proto::DaemonMode::User));
  w.u8(static_cast<uint8_t>(caller.side));
  return true;
}

// Goes through all hosted keys, as the caller may have begun enrolments on more than one, and then
// clears its token state.
void Dispatcher::callerGone(CallerId caller) {
  for (VirtualKey* key : host_.all()) key->AbandonEnrollments(caller);
  tokens_.callerGone(caller);
}

// The first half of callerGone only: the process may still have other connections, and its logins
// must survive.
void Dispatcher::callHungUp(CallerId caller) {
  for (VirtualKey* key : host_.all()) key->AbandonEnrollments(caller);
}

// An unknown serial and an unplugged key get different codes. With mustBePlugged false an
// unplugged key is returned as it is, which plug, reset, enrollDiscard and cancel rely on.
VirtualKey* Dispatcher::keyFor(std::string_view serial, bool mustBePlugged, Writer& w) const {
  VirtualKey* key = host_.find(serial);
  if (!key) {
    w.u32(kUnknownKey);
    return nullptr;
  }
  if (mustBePlugged && !key->IsPlugged()) {
    w.u32(SAR_DEVICE_REMOVED);
    return nullptr;
  }
  return key;
}

// The key is checked before the login, so a missing or unplugged key is reported as such and not
// as a login failure. The login has to belong to this caller and this serial, so an id obtained on
// one key does not open another.
VirtualKey* Dispatcher::keyInUserState(std::string_view serial, uint64_t login, CallerId caller,
                                       Writer& w) {
  VirtualKey* key = keyFor(serial, true, w);
  if (!key) return nullptr;
  if (const uint32_t code = tokens_.userState(login, caller, serial); code != SAR_OK) {
    w.u32(code);
    return nullptr;
  }
  return key;
}

// Differs from keyInUserState only in asking for any login of the caller, as these requests carry
// no login id.
VirtualKey* Dispatcher::keyOfLoggedInCaller(std::string_view serial, CallerId caller, Writer& w) {
  VirtualKey* key = keyFor(serial, true, w);
  if (!key) return nullptr;
  if (const uint32_t code = tokens_.anyUserState(caller, serial); code != SAR_OK) {
    w.u32(code);
    return nullptr;
  }
  return key;
}

}  // namespace vkey::daemon
