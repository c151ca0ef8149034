#include "MorvaneToolForWBF/ui/LayoutChoice.h"

#include "platform/base/Language.h"

namespace ui {

std::wstring LanguageLayout(std::wstring_view stem) {
  std::wstring name(stem);
  name += g_isEnglish ? L"_en.xml" : L".xml";
  return name;
}

}  // namespace ui
