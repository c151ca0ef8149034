// The sensor as a biometric-framework unit: enrolment, templates, control frames.
#include <algorithm>

#include "vkey/daemon/Dispatcher.h"

namespace vkey::daemon {

using namespace proto;

bool Dispatcher::listUnits(Reader& r, Writer& w) {
  if (!r.finish()) return false;
  std::vector<UnitInfo> units;
  const std::vector<VirtualKey*> keys = host_.all();
  // A unit keeps its number while the daemon runs: its place among all keys.
  for (size_t i = 0; i < keys.size(); ++i) {
    // Unplugged keys are skipped but still use up their index. With three keys of which the second
    // is unplugged, the units are 1 and 3, and plugging it in adds 2 without renumbering the
    // others.
    if (!keys[i]->IsPlugged()) continue;
    units.push_back({static_cast<uint32_t>(i + 1), keys[i]->Serial(), keys[i]->DeviceInstanceId()});
  }
  w.u32(SAR_OK);
  encodeList(w, units);
  return true;
}

// In the machine's daemon, uid 1000 acts as S-1-22-1-1000: it may send that text or an empty name,
// and anything else is refused. Root, and any caller of a daemon that is not the machine's, gets
// the name taken as sent, even when empty. `owner` is filled in on refusal too, so it may be used
// only after true.
bool Dispatcher::templateOwner(const Caller& caller, const std::string& named, std::string& owner) {
  if (!caller.machine || caller.uid == 0) {
    owner = named;
    return true;
  }
  // The same text the clients make of a process's uid (the SID S-1-22-1-uid).
  owner = "S-1-22-1-" + std::to_string(caller.uid);
  return named.empty() || named == owner;
}

// The identity is checked before the key, so naming someone else is denied whether or not the
// serial exists. After that the caller must have a login on the key. Each branch leaves exactly
// one code in the response.
bool Dispatcher::enrollBegin(Reader& r, Writer& w, const Caller& caller) {
  const std::string serial = r.str(kMaxSerial);
  const std::string named = r.str(kMaxIdentity);
  const uint8_t subFactor = r.u8();
  if (!r.finish()) return false;
  std::string owner;
  if (!templateOwner(caller, named, owner)) {
    w.u32(kWinBioAccessDenied);
  } else if (VirtualKey* key = keyOfLoggedInCaller(serial, caller.id, w)) {
    w.u32(key->WbfEnrollBegin(owner, subFactor, caller.id));
  }
  return true;
}

// The reject detail follows the code in each case once the key is found, and is 0 unless the key
// sets it. If the key is not found, the code stands alone.
bool Dispatcher::enrollCapture(Reader& r, Writer& w) {
  const std::string serial = r.str(kMaxSerial);
  if (!r.finish()) return false;
  VirtualKey* key = keyFor(serial, true, w);
  if (!key) return true;
  uint32_t rejectDetail = 0;
  const uint32_t code = key->WbfEnrollCapture(&rejectDetail);
  w.u32(code);
  w.u32(rejectDetail);
  return true;
}

// The login is checked again here: one that ended after enrollBegin no longer lets the enrolment
// be stored.
bool Dispatcher::enrollCommit(Reader& r, Writer& w, CallerId caller) {
  const std::string serial = r.str(kMaxSerial);
  if (!r.finish()) return false;
  if (VirtualKey* key = keyOfLoggedInCaller(serial, caller, w)) w.u32(key->WbfEnrollCommit());
  return true;
}

bool Dispatcher::enrollDiscard(Reader& r, Writer& w) {
  const std::string serial = r.str(kMaxSerial);
  if (!r.finish()) return false;
  // Discarding must work after the key was pulled out mid-enrolment.
  if (VirtualKey* key = keyFor(serial, false, w)) w.u32(key->WbfEnrollDiscard());
  return true;
}

// Like discarding, cancelling does not require the key to be plugged.
bool Dispatcher::cancel(Reader& r, Writer& w) {
  const std::string serial = r.str(kMaxSerial);
  if (!r.finish()) return false;
  if (VirtualKey* key = keyFor(serial, false, w)) w.u32(key->WbfCancel());
  return true;
}

// Reading the list asks only for a matching identity and a plugged key; unlike deleteTemplate it
// needs no login.
bool Dispatcher::enumEnrollments(Reader& r, Writer& w, const Caller& caller) {
  const std::string serial = r.str(kMaxSerial);
  const std::string named = r.str(kMaxIdentity);
  if (!r.finish()) return false;
  std::string identity;
  if (!templateOwner(caller, named, identity)) {
    w.u32(kWinBioAccessDenied);
    return true;
  }
  VirtualKey* key = keyFor(serial, true, w);
  if (!key) return true;
  std::vector<uint32_t> subFactors;
  const uint32_t code = key->WbfEnumEnrollments(identity, &subFactors);
  w.u32(code);
  if (code == SAR_OK) {
    // The count is capped before it is written, so it agrees with the number of bytes that follow.
    // Sub-factors beyond kMaxRecords are left out.
    const size_t n = std::min<size_t>(subFactors.size(), kMaxRecords);
    w.u32(static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) w.u8(static_cast<uint8_t>(subFactors[i]));
  }
  return true;
}

// Takes the same two checks as enrollBegin, identity first and then login, since it changes what
// is stored on the key.
bool Dispatcher::deleteTemplate(Reader& r, Writer& w, const Caller& caller) {
  const std::string serial = r.str(kMaxSerial);
  const std::string named = r.str(kMaxIdentity);
  const uint8_t subFactor = r.u8();
  if (!r.finish()) return false;
  std::string identity;
  if (!templateOwner(caller, named, identity)) {
    w.u32(kWinBioAccessDenied);
  } else if (VirtualKey* key = keyOfLoggedInCaller(serial, caller.id, w)) {
    w.u32(key->WbfDeleteTemplates(identity, subFactor));
  }
  return true;
}

bool Dispatcher::controlUnit(Reader& r, Writer& w, CallerId caller) {
  const std::string serial = r.str(kMaxSerial);
  const std::vector<uint8_t> command = r.bytes(kControlFrameSize);
  if (!r.finish()) return false;
  VirtualKey* key = keyFor(serial, true, w);
  if (!key) return true;
  // A frame of the wrong length is answered with a code, which keeps the connection open. The
  // check also guards the copy below, which writes command.size() bytes into an array of fixed
  // size.
  if (command.size() != kControlFrameSize) {
    w.u32(SAR_INDATALENERR);
    return true;
  }
  ControlFrame in{};
  ControlFrame out{};
  std::copy(command.begin(), command.end(), in.begin());
  // The commands that delete records answer the not-logged-in status in their frame
  // unless the caller holds the user state; the reading ones need none.
  const bool userState = tokens_.anyUserState(caller, serial) == SAR_OK;
  const uint32_t code = key->ControlUnit(in, &out, userState);
  w.u32(code);
  if (code == SAR_OK) w.bytes(out);
  return true;
}

}  // namespace vkey::daemon
