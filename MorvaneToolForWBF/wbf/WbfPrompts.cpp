// The login enrolment's prompts: a plain press on the OS versions 3 and 4, a
// three-second hold elsewhere; the more-data and bad-capture prompts carry the count.
#include "MorvaneToolForWBF/texts/Texts.h"
#include "MorvaneToolForWBF/wbf/WbfEnrol.h"
#include "platform/base/OsVersion.h"

std::wstring WbfPromptText(WbfPrompt prompt, int counter, int samples) {
  const int os = platform::GetOsVersionCode();
  const bool plainPress = os == 3 || os == 4;
  switch (prompt) {
    case WbfPrompt::First:
      return texts::PressFinger(plainPress);
    case WbfPrompt::MoreData:
      return texts::Format(texts::WbfPressAgain(plainPress), counter, samples);
    case WbfPrompt::BadCapture:
      break;
  }
  return texts::Format(texts::WbfBadCapture(plainPress), counter, samples);
}
