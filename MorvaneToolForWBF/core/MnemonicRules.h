// The checks typed mnemonic words pass before the key is asked to recover from them.
#pragma once

#include <string>

namespace core {

/// Longer than 10 characters, and only ASCII letters, spaces and carriage returns.
bool IsMnemonicWellFormed(const std::wstring& text);

/// Removes carriage returns from the end while fewer have been removed than remain.
std::wstring TrimTrailingReturns(std::wstring text);

/// The refusal for `words` (already trimmed), or null when the key may be asked.
const wchar_t* CheckMnemonic(const std::wstring& words);

/// Overwrites the characters before the memory is released, then empties the text.
void WipeText(std::wstring& text);
void WipeText(std::string& text);

}  // namespace core
