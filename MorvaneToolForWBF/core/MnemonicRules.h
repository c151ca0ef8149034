// The checks typed mnemonic words pass before the key is asked to recover from them.
#pragma once

#include <string_view>

namespace core {

/// Longer than 10 characters, and only ASCII letters, spaces and carriage returns.
bool IsMnemonicWellFormed(std::wstring_view text);

/// Leaves out carriage returns at the end while fewer have been left out than remain.
std::wstring_view TrimTrailingReturns(std::wstring_view text);

/// The refusal for `words` (already trimmed), or null when the key may be asked.
const wchar_t* CheckMnemonic(std::wstring_view words);

}  // namespace core
