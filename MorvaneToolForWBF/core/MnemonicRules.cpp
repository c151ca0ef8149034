#include "MorvaneToolForWBF/core/MnemonicRules.h"

#include "MorvaneToolForWBF/texts/Texts.h"
#include "common/Secrets/Wipe.h"
#include "platform/base/Utf8.h"

namespace core {

bool IsMnemonicWellFormed(const std::wstring& text) {
  if (text.size() <= 10) return false;
  const std::string utf8 = platform::WideToUtf8(text);
  if (utf8.empty()) return false;
  for (unsigned char c : utf8) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && c != ' ' && c != '\r') return false;
  }
  return true;
}

std::wstring TrimTrailingReturns(std::wstring text) {
  size_t removed = 0;
  while (!text.empty() && text.back() == L'\r' && removed < text.size()) {
    text.pop_back();
    ++removed;
  }
  return text;
}

const wchar_t* CheckMnemonic(const std::wstring& words) {
  if (words.empty()) return texts::MnemonicEmpty();
  if (!IsMnemonicWellFormed(words)) return texts::MnemonicMalformed();
  return nullptr;
}

void WipeText(std::wstring& text) {
  secrets::Wipe(text);
}

void WipeText(std::string& text) {
  volatile char* p = text.data();
  for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}

}  // namespace core
