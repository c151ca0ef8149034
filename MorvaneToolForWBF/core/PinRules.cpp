/*
 * Decides locally whether a new PIN may be sent to the key, and words the key's refusals. Changing
 * and verifying share one mapping from code to text and differ only in the set of wordings they
 * pass in.
 */
#include "MorvaneToolForWBF/core/PinRules.h"

#include "MorvaneToolForWBF/texts/Texts.h"
#include "common/Dev/DevErrorText.h"
#include "common/SkfAbi/SkfApi.h"

namespace core {

namespace {

// The wording of a refused PIN: a format with the tries left, the lock, and a format
// with the key's error text.
struct PinFailureWords {
  // The sets are filled by position and all three fields have the same type, so a swapped order
  // would still compile.
  const wchar_t* incorrect;
  const wchar_t* locked;
  const wchar_t* failed;
};

std::wstring PinFailureText(std::uint32_t rc, unsigned triesLeft, const PinFailureWords& words) {
  if (rc == SAR_PIN_INCORRECT) return texts::Format(words.incorrect, static_cast<int>(triesLeft));
  // Returned as it stands, not as a format, so this wording must hold no placeholder.
  if (rc == SAR_PIN_LOCKED) return words.locked;
  return texts::Format(words.failed, GetDevErrorText(rc));
}

}  // namespace

bool IsPinCharsValid(std::wstring_view text) {
  for (wchar_t c : text) {
    // Explicit ranges keep the answer independent of the locale; accented letters and full-width
    // digits are refused.
    const bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
    const bool digit = c >= L'0' && c <= L'9';
    if (!letter && !digit) return false;
  }
  return true;
}

const wchar_t* CheckNewPin(std::wstring_view oldPin, std::wstring_view newPin,
                           std::wstring_view confirm) {
  // The first failed check decides the text: old "abc123", new "abc123", confirmed as "abc124"
  // reports the mismatch, not the unchanged PIN.
  if (confirm != newPin) return texts::PinMismatch();
  if (newPin == oldPin) return texts::PinSameAsOld();
  if (!IsPinCharsValid(newPin)) return texts::PinBadChars();
  if (newPin.size() > kPinMaxChars) return texts::NormalPinTip();
  return nullptr;
}

// Both bounds are included: 6 and 16 pass, 5 and 17 do not.
bool IsPinLengthAccepted(std::size_t chars) {
  return chars >= kPinMinChars && chars <= kPinMaxChars;
}

std::wstring PinChangeFailureText(std::uint32_t rc, unsigned retries) {
  return PinFailureText(rc, retries,
                        {texts::PinIncorrect(), texts::PinLocked(), texts::PinChangeFailed()});
}

std::wstring PinVerifyFailureText(std::uint32_t rc, unsigned triesLeft) {
  return PinFailureText(
      rc, triesLeft,
      {texts::logon::WrongPin(), texts::logon::PinLocked(), texts::logon::VerifyFailed()});
}

}  // namespace core
