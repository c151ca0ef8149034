#include "MorvaneToolForWBF/core/CoreTexts.h"

#include "platform/system/Language.h"

namespace core_text {

const wchar_t* Tr(const wchar_t* english, const wchar_t* chinese) {
  return g_isEnglish ? english : chinese;
}

}  // namespace core_text
