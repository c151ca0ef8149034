#include <gtest/gtest.h>

#include "platform/base/Utf8.h"

using platform::Utf8ToWide;
using platform::WideToUtf8;

TEST(Utf8, RoundTripsEveryPlane) {
  const std::wstring text = L"a\u00E9\u6307\U0001F600";
  EXPECT_EQ(WideToUtf8(text), "a\xC3\xA9\xE6\x8C\x87\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
}

TEST(Utf8, BrokenInputIsReplacedNotTrusted) {
  const std::pair<std::string, std::wstring> cases[] = {
      {"\xFF", L"\uFFFD"},
      {"ab\xE6\x8C", L"ab\uFFFD\uFFFD"},  // truncated at the end
      {"\xC0\xAF", L"\uFFFD"},            // overlong '/'
      {"\xED\xA0\x80", L"\uFFFD"},        // encoded surrogate
      {"\xF4\x90\x80\x80", L"\uFFFD"},    // beyond U+10FFFF
      {"\xE6x", L"\uFFFDx"},              // continuation missing
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Utf8ToWide(in), out);
  EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
}

TEST(Utf8, FieldsStopAtTheirSizeOrTheirTerminator) {
  const char field[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(platform::Utf8FieldToWide(field, sizeof(field)), L"abcd");
  EXPECT_EQ(platform::Utf8FieldToWide("ab\0cd", 5), L"ab");
  EXPECT_EQ(platform::Utf8FieldToWide(nullptr, 5), L"");
}

TEST(Utf8, SecretFormsDecodeAsThePlainOnesAndReplaceWhatTheyHeld) {
  const std::string inputs[] = {"a\xC3\xA9\xE6\x8C\x87\xF0\x9F\x98\x80", "ab\xE6\x8C", "\xC0\xAF",
                                "\xED\xA0\x80", ""};
  secrets::SecretWString wide(L"held before");
  secrets::SecretString narrow("held before");
  for (const std::string& in : inputs) {
    Utf8ToWide(in, wide);
    EXPECT_EQ(wide.view(), Utf8ToWide(in)) << in;
    WideToUtf8(wide, narrow);
    EXPECT_EQ(narrow.view(), WideToUtf8(Utf8ToWide(in))) << in;
  }
}
