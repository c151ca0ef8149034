// What the authentication window and the command line both decide when a person proves
// to be the key's owner: whether a typed PIN may be sent, what a failed verification
// says, and why a finger did not match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

/// The text of a refused match: locked, matched but not bound, or no match with its
/// reason (`boundScan` is asked only then, as ScanBoundFingerprints answers). Null for
/// any other answer of the key.
const wchar_t* MatchRefusalText(std::uint32_t rc, const std::function<int()>& boundScan);

}  // namespace core
