#include "vkey/daemon/Dispatcher.h"

namespace vkey::daemon {

using proto::Op;

std::optional<proto::WipedBytes> Dispatcher::handle(Op op, std::span<const uint8_t> payload,
                                                    const Caller& caller) {
  Reader r(payload);
  Writer w;
  if (!servedOn(op, caller.side)) {
    w.u32(proto::kNotOnThisSocket);
    return w.take();
  }
  bool wellFormed = false;
  switch (op) {
    case Op::ListKeys:
      wellFormed = listKeys(r, w);
      break;
    case Op::ResolveKey:
      wellFormed = resolveKey(r, w);
      break;
    case Op::GetPinInfo:
      wellFormed = pinInfo(r, w, &VirtualKey::GetPinInfo);
      break;
    case Op::VerifyPin:
      wellFormed = pinCheck(r, w, &VirtualKey::VerifyPin);
      break;
    case Op::ChangePin:
      wellFormed = pinReplace(r, w, &VirtualKey::ChangePin);
      break;
    case Op::ExportPublicKey:
      wellFormed = exportPublicKey(r, w);
      break;
    case Op::GenKeyPair:
      wellFormed = genKeyPair(r, w, caller.id);
      break;
    case Op::RecoverKeyPair:
      wellFormed = recoverKeyPair(r, w, caller.id);
      break;
    case Op::FpGetInfo:
      wellFormed = fpGetInfo(r, w);
      break;
    case Op::FpSetAttr:
      wellFormed = fpSetAttr(r, w, caller.id);
      break;
    case Op::FpRegister:
      wellFormed = fpRegister(r, w, caller.id);
      break;
    case Op::FpStopRegister:
      wellFormed = fpStopRegister(r, w);
      break;
    case Op::FpGetStatus:
      wellFormed = fpGetStatus(r, w);
      break;
    case Op::FpMatch:
      wellFormed = fpMatch(r, w);
      break;
    case Op::ListUnits:
      wellFormed = listUnits(r, w);
      break;
    case Op::EnrollBegin:
      wellFormed = enrollBegin(r, w, caller);
      break;
    case Op::EnrollCapture:
      wellFormed = enrollCapture(r, w);
      break;
    case Op::EnrollCommit:
      wellFormed = enrollCommit(r, w, caller.id);
      break;
    case Op::EnrollDiscard:
      wellFormed = enrollDiscard(r, w);
      break;
    case Op::Cancel:
      wellFormed = cancel(r, w);
      break;
    case Op::EnumEnrollments:
      wellFormed = enumEnrollments(r, w, caller);
      break;
    case Op::DeleteTemplate:
      wellFormed = deleteTemplate(r, w, caller);
      break;
    case Op::ControlUnit:
      wellFormed = controlUnit(r, w, caller.id);
      break;
    case Op::Status:
      wellFormed = status(r, w, caller);
      break;
    case Op::CreateKey:
      wellFormed = createKey(r, w);
      break;
    case Op::Plug:
      wellFormed = plug(r, w, true);
      break;
    case Op::Unplug:
      wellFormed = plug(r, w, false);
      break;
    case Op::Reset:
      wellFormed = reset(r, w);
      break;
    case Op::Touch:
      wellFormed = touch(r, w);
      break;
    case Op::Lift:
      wellFormed = lift(r, w);
      break;
    case Op::TokenLogin:
    case Op::TokenMatchLogin:
    case Op::TokenRelease:
    case Op::TokenSign:
    case Op::TokenImportSessionKey:
    case Op::TokenSetSymmKey:
    case Op::TokenCipherInit:
    case Op::TokenCipher:
    case Op::TokenDigestInit:
    case Op::TokenDigest:
    case Op::TokenOpenDevice:
    case Op::TokenRandom:
    case Op::TokenDevAuth:
    case Op::TokenChangeDevAuthKey:
    case Op::TokenLock:
    case Op::TokenUnlock:
    case Op::TokenDevInfo:
    case Op::TokenSetLabel:
    case Op::TokenVerify:
    case Op::TokenEncrypt:
    case Op::TokenContainerType:
      wellFormed = tokens_.handle(op, r, w, caller.id);
      break;
    case Op::Hello:
      wellFormed = hello(r, w, caller);
      break;
    case Op::LoginProof:
      wellFormed = loginProof(r, w, caller);
      break;
    case Op::LoginPublicKey:
      wellFormed = loginPublicKey(r, w);
      break;
    case Op::GetAdminPinInfo:
      wellFormed = pinInfo(r, w, &VirtualKey::GetAdminPinInfo);
      break;
    case Op::VerifyAdminPin:
      wellFormed = pinCheck(r, w, &VirtualKey::VerifyAdminPin);
      break;
    case Op::ChangeAdminPin:
      wellFormed = pinReplace(r, w, &VirtualKey::ChangeAdminPin);
      break;
    case Op::UnblockPin:
      wellFormed = pinReplace(r, w, &VirtualKey::UnblockPin);
      break;
    case Op::Subscribe:
    case Op::Event:
    case Op::Invalid:
      break;
  }
  if (!wellFormed) return std::nullopt;
  return w.take();
}

bool Dispatcher::servedOn(Op op, proto::SocketSide side) {
  if (op == Op::Hello || op == Op::Status) return true;
  // The control side holds nothing for a caller: it only drives the key by hand.
  return proto::isControlOp(op) == (side == proto::SocketSide::Control);
}

bool Dispatcher::hello(Reader& r, Writer& w, const Caller& caller) {
  if (!r.finish()) return false;
  w.u32(SAR_OK);
  w.u8(static_cast<uint8_t>(caller.machine ? proto::DaemonMode::Machine : proto::DaemonMode::User));
  w.u8(static_cast<uint8_t>(caller.side));
  return true;
}

void Dispatcher::callerGone(CallerId caller) {
  for (VirtualKey* key : host_.all()) key->AbandonEnrollments(caller);
  tokens_.callerGone(caller);
}

void Dispatcher::callHungUp(CallerId caller) {
  for (VirtualKey* key : host_.all()) key->AbandonEnrollments(caller);
}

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
