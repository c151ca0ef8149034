// What the authentication window and the command line both decide when a person proves
// to be the key's owner: whether a typed PIN may be sent, what a failed verification
// says, and why a finger did not match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CFPDev;

namespace core {

/// A PIN outside 6 to 16 characters is refused before the key is asked.
bool IsPinLengthAccepted(std::size_t chars);

/// The text of a failed verification: wrong PIN with `triesLeft`, locked, or the key's
/// error text.
std::wstring PinVerifyFailureText(std::uint32_t rc, unsigned triesLeft);

/// Which fingerprints the key holds: 1 a bound one, 0 none bound, -1 none at all or the
/// list could not be read, -2 the session could not connect. Connects when needed.
int ScanBoundFingerprints(CFPDev& session);

/// Why a finger did not match, by ScanBoundFingerprints's answer.
const wchar_t* NoMatchReason(int boundScan);

}  // namespace core
