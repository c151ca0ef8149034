#include "MorvaneToolForWBF/age/OwnerProof.h"

#include "MorvaneToolForWBF/age/KeyDirectory.h"
#include "MorvaneToolForWBF/age/PluginTexts.h"
#include "MorvaneToolForWBF/core/Authentication.h"
#include "MorvaneToolForWBF/core/ProveOwner.h"
#include "common/Dev/DevErrorText.h"
#include "platform/base/Utf8.h"

namespace agep {

OwnerProof::OwnerProof(CFPDev& session, UserChannel& user, std::string serial,
                       std::chrono::milliseconds fingerWait)
    : session_(session), user_(user), serial_(std::move(serial)), fingerWait_(fingerWait) {}

std::string OwnerProof::Unexpected(ULONG rc) const {
  if (!IsPlugged(serial_)) return text::Removed(serial_);
  return text::KeyAnswered(serial_, platform::WideToUtf8(GetDevErrorText(rc)));
}

bool OwnerProof::HasBoundFinger() {
  return core::ScanBoundFingerprints(session_) == core::BoundScan::Bound;
}

OwnerProof::Finger OwnerProof::TryFinger() {
  if (!HasBoundFinger()) return {FingerOutcome::NotMatched, text::NoBoundMatch()};
  user_.Message(text::TouchSensor());
  // Each match call waits briefly for a touch on the key's side, so the loop does not
  // spin; it ends when the person has had the whole wait, or at the key's first other
  // answer.
  const std::atomic<bool> running{true};
  core::FingerMatchSink sink;
  const core::FingerProof proof =
      core::RunFingerMatch(session_, running, std::chrono::steady_clock::now() + fingerWait_, sink);
  switch (proof.end) {
    case core::FingerProofEnd::Proven:
      return {FingerOutcome::Matched, {}};
    case core::FingerProofEnd::NoTouch:
      return {FingerOutcome::NoTouch, text::NoTouch()};
    case core::FingerProofEnd::NotMatched:
    case core::FingerProofEnd::NotBound:
      return {FingerOutcome::NotMatched, text::NoBoundMatch()};
    case core::FingerProofEnd::Locked:
      return {FingerOutcome::Refused, text::PinLocked(serial_)};
    case core::FingerProofEnd::Cancelled:
    case core::FingerProofEnd::DeviceError:
      break;
  }
  return {FingerOutcome::Refused, Unexpected(proof.code)};
}

ProofResult OwnerProof::TryPin(const std::string& prompt) {
  secrets::SecretString secret;
  if (!user_.RequestSecret(prompt, secret)) {
    return {ProofOutcome::NotGiven, text::NoProof(serial_)};
  }
  // The length is checked before the key is asked, so that a typo costs no try.
  const core::PinProof proof = core::AttemptPin(session_, secret.view());
  switch (proof.end) {
    case core::PinProofEnd::Proven:
      return {ProofOutcome::Proven, {}};
    case core::PinProofEnd::BadLength:
      return {ProofOutcome::Refused, text::PinLength(serial_)};
    case core::PinProofEnd::WrongPin:
      return {ProofOutcome::Refused, text::WrongPin(serial_, proof.triesLeft)};
    case core::PinProofEnd::Locked:
      return {ProofOutcome::Refused, text::PinLocked(serial_)};
    case core::PinProofEnd::ConnectFailed:
    case core::PinProofEnd::DeviceError:
      break;
  }
  return {ProofOutcome::Refused, Unexpected(proof.code)};
}

ProofResult OwnerProof::Run(core::FirstProof first) {
  if (first == core::FirstProof::Pin) {
    ProofResult pin = TryPin(text::PinPrompt(serial_));
    if (pin.outcome != ProofOutcome::NotGiven) return pin;
    const Finger finger = TryFinger();
    if (finger.outcome == FingerOutcome::Matched) return {ProofOutcome::Proven, {}};
    if (finger.outcome == FingerOutcome::Refused) return {ProofOutcome::Refused, finger.reason};
    return pin;
  }
  const Finger finger = TryFinger();
  if (finger.outcome == FingerOutcome::Matched) return {ProofOutcome::Proven, {}};
  if (finger.outcome == FingerOutcome::Refused) return {ProofOutcome::Refused, finger.reason};
  return TryPin(text::PinAfterFinger(finger.reason, serial_));
}

}  // namespace agep
