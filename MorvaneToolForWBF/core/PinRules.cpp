#include "MorvaneToolForWBF/core/PinRules.h"

#include "MorvaneToolForWBF/texts/Texts.h"
#include "common/Dev/DevErrorText.h"

namespace core {

namespace {
constexpr std::uint32_t kPinIncorrect = 0x0A000024;  // SAR_PIN_INCORRECT
constexpr std::uint32_t kPinLocked = 0x0A000025;     // SAR_PIN_LOCKED
}  // namespace

bool IsPinCharsValid(const std::wstring& text) {
  for (wchar_t c : text) {
    const bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
    const bool digit = c >= L'0' && c <= L'9';
    if (!letter && !digit) return false;
  }
  return true;
}

const wchar_t* CheckNewPin(const std::wstring& oldPin, const std::wstring& newPin,
                           const std::wstring& confirm) {
  if (confirm != newPin) return texts::PinMismatch();
  if (newPin == oldPin) return texts::PinSameAsOld();
  if (!IsPinCharsValid(newPin)) return texts::PinBadChars();
  if (newPin.size() > kPinMaxChars) return texts::NormalPinTip();
  return nullptr;
}

std::wstring PinChangeFailureText(std::uint32_t rc, unsigned retries) {
  if (rc == kPinIncorrect) return texts::Format(texts::PinIncorrect(), static_cast<int>(retries));
  if (rc == kPinLocked) return texts::PinLocked();
  return texts::Format(texts::PinChangeFailed(), GetDevErrorText(rc));
}

}  // namespace core
