#include <gtest/gtest.h>

#include "platform/base/CommandLine.h"

TEST(CommandLine, NoKeyIsAPlainCaseSensitiveSubstring) {
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"-nokey", true},    {L"-a -nokey -b", true},
      {L"x-nokeyed", true}, {L"\"path with -nokey\"", true},
      {L"", false},         {L"-NOKEY", false},
      {L"/nokey", false},   {L"nokey", false},
      {L"- nokey", false},
  };
  for (auto [line, expected] : cases) EXPECT_EQ(platform::HasNoKeyOption(line), expected) << line;
}

TEST(CommandLine, ArgumentsAreJoinedBySingleSpaces) {
  const char* argv[] = {"/opt/tool/MorvaneToolForWBF", "-no", "key", "名字"};
  EXPECT_EQ(platform::JoinCommandLine(4, argv), L"-no key 名字");
  EXPECT_FALSE(platform::HasNoKeyOption(platform::JoinCommandLine(4, argv)));
  EXPECT_EQ(platform::JoinCommandLine(1, argv), L"");
}
