// The checks a PIN change passes before the key is asked, and the wording of the key's
// answer; the window's PIN page and the command line both report through these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace core {

inline constexpr std::size_t kPinMinChars = 6;
inline constexpr std::size_t kPinMaxChars = 16;

/// True when every character is an ASCII letter or digit; the empty text is valid.
bool IsPinCharsValid(std::wstring_view text);

/// The refusal for a change from `oldPin` to `newPin` typed again as `confirm`, or null
/// when the key may be asked. In order: the confirmation, a difference from the old
/// PIN, the characters, then at most 16 characters (the page's edits stop there). The
/// minimum length is left to the key.
const wchar_t* CheckNewPin(std::wstring_view oldPin, std::wstring_view newPin,
                           std::wstring_view confirm);

/// A PIN outside 6 to 16 characters is refused before the key is asked.
bool IsPinLengthAccepted(std::size_t chars);

/// What a failed change says: wrong PIN with `retries` left, locked, or the key's error
/// text.
std::wstring PinChangeFailureText(std::uint32_t rc, unsigned retries);

/// The same for a failed verification, in the authentication window's words.
std::wstring PinVerifyFailureText(std::uint32_t rc, unsigned triesLeft);

}  // namespace core
