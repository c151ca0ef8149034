// Changing the user PIN: the local checks, then the key decides.
#pragma once

#include <string>
#include <string_view>

#include "MorvaneToolForWBF/core/TaskFrontEnd.h"

class CFPDev;

namespace core {

enum class PinChangeEnd {
  RefusedHere,   // a local check refused; the key was not asked
  NotStarted,    // the session was busy or did not connect
  RefusedByKey,  // wrong old PIN, locked, or another error of the key
  Changed,
};

struct PinChangeResult {
  PinChangeEnd end;
  std::wstring text;  // what to tell the person; empty when the front end already did
};

/// Checks the typed PINs, then changes the PIN on the key. Disconnects on every end but
/// Changed, where the session stays connected for what follows a first change.
PinChangeResult ChangePin(CFPDev& session, TaskFrontEnd& frontEnd, std::wstring_view oldPin,
                          std::wstring_view newPin, std::wstring_view confirm);

}  // namespace core
