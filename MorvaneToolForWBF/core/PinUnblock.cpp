/*
 * Sets a new user PIN on the authority of the administrator PIN. The new PIN is checked locally
 * and the administrator PIN goes to the key unchecked; the session is released before the key's
 * answer is turned into text.
 */
#include "MorvaneToolForWBF/core/PinUnblock.h"

#include "MorvaneToolForWBF/core/PinRules.h"
#include "MorvaneToolForWBF/texts/Texts.h"
#include "common/Dev/DevErrorText.h"
#include "common/Dev/device.h"

namespace core {

namespace {

std::wstring UnblockFailureText(std::uint32_t rc, unsigned retries) {
  if (rc == SAR_PIN_INCORRECT) {
    // These tries belong to the administrator PIN, not to the user PIN being replaced.
    return texts::Format(texts::AdminPinIncorrect(), static_cast<int>(retries));
  }
  if (rc == SAR_PIN_LOCKED) return texts::AdminPinLocked();
  // A new PIN of 5 characters passes the local checks, so a refusal for its length can only come
  // from the key; it gets the same text as one that is too long.
  if (rc == SAR_PIN_LEN_RANGE) return texts::NormalPinTip();  // the key's minimum
  return texts::Format(texts::PinChangeFailed(), GetDevErrorText(rc));
}

}  // namespace

PinChangeResult UnblockPin(CFPDev& session, TaskFrontEnd& frontEnd, std::wstring_view adminPin,
                           std::wstring_view newPin, std::wstring_view confirm) {
  // There is no old user PIN to compare with, so these are the checks of CheckNewPin without that
  // step.
  if (confirm != newPin) return {PinChangeEnd::RefusedHere, texts::PinMismatch()};
  if (!IsPinCharsValid(newPin)) return {PinChangeEnd::RefusedHere, texts::PinBadChars()};
  if (newPin.size() > kPinMaxChars) return {PinChangeEnd::RefusedHere, texts::NormalPinTip()};
  if (!frontEnd.SessionFree()) return {PinChangeEnd::NotStarted, {}};
  if (!frontEnd.Connect()) {
    session.Disconnect();
    return {PinChangeEnd::NotStarted, {}};
  }
  ULONG retries = 0;
  const std::uint32_t rc = session.UnblockPIN(adminPin, newPin, retries);
  session.Disconnect();
  if (rc != SAR_OK) return {PinChangeEnd::RefusedByKey, UnblockFailureText(rc, retries)};
  return {PinChangeEnd::Changed, texts::PinUnblocked()};
}

}  // namespace core
