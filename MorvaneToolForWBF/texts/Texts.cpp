/*
 * Picks one of two given texts by g_isEnglish at each call.
 */
#include "MorvaneToolForWBF/texts/Texts.h"

#include "platform/base/Language.h"

namespace texts {

const wchar_t* Tr(const wchar_t* english, const wchar_t* chinese) {
  return g_isEnglish ? english : chinese;
}

}  // namespace texts
