// Conversions between wide strings (the user interface's text) and UTF-8 (what the
// device library and files speak). Invalid input never fails: broken sequences and
// lone surrogates become U+FFFD.
#pragma once

#include <string>
#include <string_view>

#include "common/Secrets/SecretString.h"

namespace platform {

std::string WideToUtf8(std::wstring_view text);
/// The same for a PIN or words, into a string that wipes itself.
void WideToUtf8(std::wstring_view text, secrets::SecretString& out);
std::wstring Utf8ToWide(std::string_view text);
/// The same for a PIN or words, into a string that wipes itself.
void Utf8ToWide(std::string_view text, secrets::SecretWString& out);

/// Decodes at most `size` bytes, stopping at the first zero byte: for fixed-size
/// name fields that may lack their terminator.
std::wstring Utf8FieldToWide(const char* field, size_t size);

}  // namespace platform
