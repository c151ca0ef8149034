#include "MorvaneToolForWBF/age/OwnerProof.h"

#include "MorvaneToolForWBF/age/KeyDirectory.h"
#include "MorvaneToolForWBF/age/PluginTexts.h"
#include "MorvaneToolForWBF/core/FingerprintRecords.h"
#include "MorvaneToolForWBF/core/MnemonicRules.h"
#include "common/Dev/DevErrorText.h"
#include "platform/base/Utf8.h"

namespace agep {

namespace {

// The key refuses other lengths anyway; checking first keeps a typo from costing a try.
constexpr size_t kPinMinChars = 6;
constexpr size_t kPinMaxChars = 16;

}  // namespace

OwnerProof::OwnerProof(CFPDev& session, UserChannel& user, std::string serial,
                       std::chrono::milliseconds fingerWait)
    : session_(session), user_(user), serial_(std::move(serial)), fingerWait_(fingerWait) {}

std::string OwnerProof::Unexpected(ULONG rc) const {
  if (!IsPlugged(serial_)) return text::Removed(serial_);
  return text::KeyAnswered(serial_, platform::WideToUtf8(GetDevErrorText(rc)));
}

bool OwnerProof::HasBoundFinger() {
  core::FingerprintRecords list;
  return core::ReadFingerprintRecords(session_, list) == SAR_OK && list.AnyBound();
}

OwnerProof::Finger OwnerProof::TryFinger() {
  if (!HasBoundFinger()) return {FingerOutcome::NotMatched, text::NoBoundMatch()};
  user_.Message(text::TouchSensor());
  // Each match call waits briefly for a touch on the key's side, so this loop does not
  // spin; it ends when the person has had the whole wait.
  const auto deadline = std::chrono::steady_clock::now() + fingerWait_;
  while (true) {
    ULONG matchedId = 0;
    const ULONG rc = session_.FP_Match(matchedId);
    if (rc == SAR_OK) return {FingerOutcome::Matched, {}};
    if (rc == FP_ERR_WAIT_FINGER || rc == FP_ERR_NO_FINGER) {
      if (std::chrono::steady_clock::now() >= deadline)
        return {FingerOutcome::NoTouch, text::NoTouch()};
      continue;
    }
    if (rc == FP_ERR_NO_MATCH || rc == SAR_PIN_INCORRECT || rc == FP_ERR_NO_PERMISSION) {
      return {FingerOutcome::NotMatched, text::NoBoundMatch()};
    }
    if (rc == SAR_PIN_LOCKED) return {FingerOutcome::Refused, text::PinLocked(serial_)};
    return {FingerOutcome::Refused, Unexpected(rc)};
  }
}

ProofResult OwnerProof::TryPin(const std::string& prompt) {
  Secret secret;
  if (!user_.RequestSecret(prompt, secret)) {
    return {ProofOutcome::NotGiven, text::NoProof(serial_)};
  }
  std::wstring pin = platform::Utf8ToWide(secret.text);
  if (pin.size() < kPinMinChars || pin.size() > kPinMaxChars) {
    core::WipeText(pin);
    return {ProofOutcome::Refused, text::PinLength(serial_)};
  }
  ULONG triesLeft = 0;
  const ULONG rc = session_.VerifyPIN(pin, triesLeft);
  core::WipeText(pin);
  if (rc == SAR_OK) return {ProofOutcome::Proven, {}};
  if (rc == SAR_PIN_INCORRECT) {
    return {ProofOutcome::Refused, text::WrongPin(serial_, static_cast<unsigned>(triesLeft))};
  }
  if (rc == SAR_PIN_LOCKED) return {ProofOutcome::Refused, text::PinLocked(serial_)};
  return {ProofOutcome::Refused, Unexpected(rc)};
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
