// Unblocking the user PIN with the administrator PIN: a new user PIN with a full counter,
// the key pair and fingerprints kept.
#pragma once

#include <string_view>

#include "MorvaneToolForWBF/core/PinChange.h"
#include "MorvaneToolForWBF/core/TaskFrontEnd.h"

class CFPDev;

namespace core {

/// Checks the typed new PIN (the confirmation, its characters, at most 16), then asks the
/// key with the administrator PIN. Ends as a PIN change does: RefusedHere, NotStarted,
/// RefusedByKey (wrong or locked administrator PIN, or another error of the key) or
/// Changed. Disconnects on every end.
PinChangeResult UnblockPin(CFPDev& session, TaskFrontEnd& frontEnd, std::wstring_view adminPin,
                           std::wstring_view newPin, std::wstring_view confirm);

}  // namespace core
