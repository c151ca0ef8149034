// The authentication window: the user proves to be the key's owner by the key's user
// PIN or by a fingerprint match on the key's sensor before a sensitive action.
#pragma once

class CFPDev;

namespace toolkit {
class WindowImplBase;
}

/// Runs the modal authentication window over `owner` for the key of `session` (not
/// owned; it may be left connected). Returns true exactly when the PIN was verified or
/// a fingerprint matched; false for a null session (nothing is shown), a close, Escape,
/// the key's removal or a blocked desktop.
bool RunLogonWin(toolkit::WindowImplBase* owner, CFPDev* session);
