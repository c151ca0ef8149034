// The login enrolment's prompts: a plain press on the OS versions 3 and 4, a
// three-second hold elsewhere; the more-data and bad-capture prompts carry the count.
#include <cwchar>

#include "MorvaneToolForWBF/wbf/WbfEnrol.h"
#include "platform/system/Language.h"
#include "platform/system/OsVersion.h"

namespace {

struct PromptTexts {
  const wchar_t* plainEnglish;
  const wchar_t* holdEnglish;
  const wchar_t* plainChinese;
  const wchar_t* holdChinese;
};

const PromptTexts& TextsOf(WbfPrompt prompt) {
  static const PromptTexts kFirst = {L"Please press your finger!",
                                     L"Please press your finger for 3 seconds!", L"请按手指！",
                                     L"请按手指3秒后抬起！"};
  static const PromptTexts kMoreData = {
      L"Press finger again! (%d / %d)\n", L"Press finger again for 3 seconds! (%d / %d)\n",
      L"请再按手指！（%d/%d）\n", L"请再按手指3秒后抬起！（%d/%d）\n"};
  static const PromptTexts kBadCapture = {
      L"Bad capture, press finger again. (%d / %d)\n",
      L"Bad capture, press finger again for 3 seconds. (%d / %d)\n",
      L"异常图像，请再按手指。（%d/%d）\n", L"异常图像，请再按手指3秒后抬起。（%d/%d）\n"};
  switch (prompt) {
    case WbfPrompt::First:
      return kFirst;
    case WbfPrompt::MoreData:
      return kMoreData;
    case WbfPrompt::BadCapture:
      break;
  }
  return kBadCapture;
}

}  // namespace

std::wstring WbfPromptText(WbfPrompt prompt, int counter, int samples) {
  const int os = platform::GetOsVersionCode();
  const bool plainPress = os == 3 || os == 4;
  const PromptTexts& texts = TextsOf(prompt);
  const wchar_t* format = g_isEnglish ? (plainPress ? texts.plainEnglish : texts.holdEnglish)
                                      : (plainPress ? texts.plainChinese : texts.holdChinese);
  if (prompt == WbfPrompt::First) return format;
  wchar_t buffer[512];
  const int n = std::swprintf(buffer, std::size(buffer), format, counter, samples);
  return n < 0 ? std::wstring() : std::wstring(buffer, static_cast<std::size_t>(n));
}
