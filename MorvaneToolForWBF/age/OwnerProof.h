// The owner proves themselves to the key before it unwraps: a fingerprint bound for
// encryption, or the PIN through age's secret prompt, whichever the identity puts
// first, with the other as the fallback.
#pragma once

#include <chrono>
#include <string>

#include "MorvaneToolForWBF/age/PluginIo.h"
#include "MorvaneToolForWBF/core/AgeNames.h"
#include "common/Dev/device.h"

namespace agep {

enum class ProofOutcome {
  Proven,
  Refused,   // the key said no (wrong or locked PIN, key pulled out): an error
  NotGiven,  // no proof came (no finger, no PIN typed): age may try another identity
};

struct ProofResult {
  ProofOutcome outcome;
  std::string reason;  // for Refused and NotGiven
};

class OwnerProof {
 public:
  /// `session` is connected to the key with `serial`.
  OwnerProof(CFPDev& session, UserChannel& user, std::string serial,
             std::chrono::milliseconds fingerWait);
  ProofResult Run(core::FirstProof first);

 private:
  enum class FingerOutcome { Matched, NotMatched, NoTouch, Refused };
  struct Finger {
    FingerOutcome outcome;
    std::string reason;
  };
  bool HasBoundFinger();
  Finger TryFinger();
  ProofResult TryPin(const std::string& prompt);
  std::string Unexpected(ULONG rc) const;

  CFPDev& session_;
  UserChannel& user_;
  std::string serial_;
  std::chrono::milliseconds fingerWait_;
};

}  // namespace agep
