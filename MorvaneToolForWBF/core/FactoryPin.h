// The key's factory user PIN, a setting of the program: the first-use page fills it in
// as the old PIN. It lives in the settings file next to the language.
#pragma once

#include <string>

namespace core {

inline constexpr const wchar_t* kFactoryPinDefault = L"740352";

/// The value "FactoryPin" of the language key, blanks around it dropped; the default
/// when the file, the key or the value is missing or unreadable, when the value is
/// longer than 63 bytes, and when it is empty.
std::wstring ReadFactoryPinSetting();

}  // namespace core
