/*
 * Checks typed recovery words locally in two stages, first for emptiness and then for form, so
 * that each case gets its own refusal text.
 */
#include "MorvaneToolForWBF/core/MnemonicRules.h"

#include "MorvaneToolForWBF/texts/Texts.h"
#include "common/Secrets/SecretString.h"
#include "platform/base/Utf8.h"

namespace core {

bool IsMnemonicWellFormed(std::wstring_view text) {
  if (text.size() <= 10) return false;
  secrets::SecretString utf8;
  platform::WideToUtf8(text, utf8);
  // Without this an empty conversion would pass, because the loop below would find nothing to
  // refuse. A non-ASCII character turns into bytes outside the letter ranges and is refused there.
  if (utf8.empty()) return false;
  for (const char c : utf8.view()) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && c != ' ' && c != '\r') return false;
  }
  return true;
}

std::wstring_view TrimTrailingReturns(std::wstring_view text) {
  size_t removed = 0;
  // The limit shrinks as the text does: twelve letters and two returns lose both returns, but four
  // returns alone stop at two.
  while (!text.empty() && text.back() == L'\r' && removed < text.size()) {
    text.remove_suffix(1);
    ++removed;
  }
  return text;
}

const wchar_t* CheckMnemonic(std::wstring_view words) {
  if (words.empty()) return texts::MnemonicEmpty();
  if (!IsMnemonicWellFormed(words)) return texts::MnemonicMalformed();
  return nullptr;
}

}  // namespace core
