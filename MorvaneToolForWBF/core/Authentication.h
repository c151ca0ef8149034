// What the authentication window and the command line both decide when a person proves
// to be the key's owner: whether a typed PIN may be sent and what a failed verification
// says (PinRules.h), and why a finger did not match.
#pragma once

#include <cstdint>
#include <functional>

#include "MorvaneToolForWBF/core/PinRules.h"

class CFPDev;

namespace core {

/// Which fingerprints the key holds.
enum class BoundScan {
  Bound,         // at least one is bound for encryption
  NoneBound,     // the key holds some, none bound
  NoneHeld,      // the key holds none, or the list could not be read
  NotConnected,  // the session could not connect
};

/// Scans the key's list; connects when needed.
BoundScan ScanBoundFingerprints(CFPDev& session);

/// Why a finger did not match, by ScanBoundFingerprints's answer.
const wchar_t* NoMatchReason(BoundScan scan);

/// The text of a refused match: locked, matched but not bound, or no match with its
/// reason (`boundScan` is asked only then). Null for any other answer of the key.
const wchar_t* MatchRefusalText(std::uint32_t rc, const std::function<BoundScan()>& boundScan);

}  // namespace core
