// Every window's layout comes as a pair: the stem with ".xml" (Chinese) or "_en.xml"
// (English), chosen by the language of the run each time a window is created.
#pragma once

#include <string>
#include <string_view>

namespace ui {

std::wstring LanguageLayout(std::wstring_view stem);

}  // namespace ui
