// The administrator PIN: its counter, verifying and changing it, and unblocking the
// user PIN with it.
#include <string.h>

#include "vkey/daemon/Dispatcher.h"

namespace vkey::daemon {

using namespace proto;

namespace {

// Secrets leave no copy behind in the daemon's memory.
void wipe(std::string& s) {
  // A plain memset of a string about to be destroyed may be dropped by the optimiser;
  // explicit_bzero is not.
  if (!s.empty()) ::explicit_bzero(s.data(), s.size());
}

}  // namespace

bool Dispatcher::getAdminPinInfo(Reader& r, Writer& w) {
  const std::string serial = r.str(kMaxSerial);
  if (!r.finish()) return false;
  VirtualKey* key = keyFor(serial, true, w);
  if (!key) return true;
  vkey::PinInfo info;
  const uint32_t code = key->GetAdminPinInfo(&info);
  w.u32(code);
  if (code == SAR_OK) {
    w.u32(info.maxRetries);
    w.u32(info.remainingRetries);
    w.boolean(info.isDefault);
  }
  return true;
}

// The result of finish() is kept instead of returned at once, so that a malformed request, which
// may already have delivered the PIN, still reaches the wipe. The key is looked up only when the
// whole request was read.
bool Dispatcher::verifyAdminPin(Reader& r, Writer& w) {
  const std::string serial = r.str(kMaxSerial);
  std::string pin = r.str(kMaxPin);
  const bool ok = r.finish();
  VirtualKey* key = ok ? keyFor(serial, true, w) : nullptr;
  if (key) {
    uint32_t left = 0;
    w.u32(key->VerifyAdminPin(pin, &left));
    // The remaining tries follow the code whether or not the PIN was right. When the lookup fails,
    // the response is the lookup's code alone.
    w.u32(left);
  }
  wipe(pin);
  return ok;
}

// Both PINs are wiped on each path, including a malformed request or a key that is not there,
// because nothing returns before the end.
bool Dispatcher::changeAdminPin(Reader& r, Writer& w) {
  const std::string serial = r.str(kMaxSerial);
  std::string oldPin = r.str(kMaxPin);
  std::string newPin = r.str(kMaxPin);
  const bool ok = r.finish();
  VirtualKey* key = ok ? keyFor(serial, true, w) : nullptr;
  if (key) {
    uint32_t left = 0;
    w.u32(key->ChangeAdminPin(oldPin, newPin, &left));
    w.u32(left);
  }
  wipe(oldPin);
  wipe(newPin);
  return ok;
}

// The administrator PIN comes first in the request and the new user PIN second, the order in which
// UnblockPin takes them.
bool Dispatcher::unblockPin(Reader& r, Writer& w) {
  const std::string serial = r.str(kMaxSerial);
  std::string adminPin = r.str(kMaxPin);
  std::string newUserPin = r.str(kMaxPin);
  const bool ok = r.finish();
  VirtualKey* key = ok ? keyFor(serial, true, w) : nullptr;
  if (key) {
    uint32_t left = 0;
    w.u32(key->UnblockPin(adminPin, newUserPin, &left));
    w.u32(left);
  }
  wipe(adminPin);
  wipe(newUserPin);
  return ok;
}

}  // namespace vkey::daemon
