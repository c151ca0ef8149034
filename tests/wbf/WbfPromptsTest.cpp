// The enrolment prompts by language and OS version code.
#include <gtest/gtest.h>

#include "MorvaneToolForWBF/wbf/WbfEnrol.h"
#include "platform/base/Language.h"
#include "platform/base/OsVersion.h"

namespace {

// Compares the three prompts with a table of expected texts for OS codes 0 to 4 in English and
// Chinese. Each row holds the texts for one language and one wording, and the test sets the global
// language and OS code before asking for them.
struct PromptCase {
  bool english;
  bool plainPress;  // OS codes 3 and 4
  const wchar_t* first;
  const wchar_t* moreData;
  const wchar_t* badCapture;
};

TEST(WbfPrompts, TableForEveryOsCodeInBothLanguages) {
  const PromptCase cases[] = {
      {true, true, L"Please press your finger!", L"Press finger again! (2 / 5)\n",
       L"Bad capture, press finger again. (2 / 5)\n"},
      {true, false, L"Please press your finger for 3 seconds!",
       L"Press finger again for 3 seconds! (2 / 5)\n",
       L"Bad capture, press finger again for 3 seconds. (2 / 5)\n"},
      {false, true, L"请按手指！", L"请再按手指！（2/5）\n", L"异常图像，请再按手指。（2/5）\n"},
      {false, false, L"请按手指3秒后抬起！", L"请再按手指3秒后抬起！（2/5）\n",
       L"异常图像，请再按手指3秒后抬起。（2/5）\n"},
  };
  for (int os = 0; os <= 4; ++os) {
    platform::SetOsVersionCodeForTest(os);
    for (const PromptCase& c : cases) {
      // Leaves two rows per OS code, one for each language. Codes 0, 1 and 2 share the wording
      // with the 3 seconds.
      if (c.plainPress != (os == 3 || os == 4)) continue;
      SCOPED_TRACE(testing::Message() << "os " << os << (c.english ? " en" : " zh"));
      g_isEnglish = c.english;
      // The first prompt shows no progress, so the 2 and 5 passed here must not appear in it.
      EXPECT_EQ(WbfPromptText(WbfPrompt::First, 2, 5), c.first);
      EXPECT_EQ(WbfPromptText(WbfPrompt::MoreData, 2, 5), c.moreData);
      EXPECT_EQ(WbfPromptText(WbfPrompt::BadCapture, 2, 5), c.badCapture);
    }
  }
  // Both settings are global and would otherwise carry over into later tests.
  g_isEnglish = false;
  platform::SetOsVersionCodeForTest(-1);
}

}  // namespace
