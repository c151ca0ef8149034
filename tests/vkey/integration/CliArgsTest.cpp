// Argument handling of the vkey command.
#include <gtest/gtest.h>

#include "vkey/cli/Args.h"

namespace vkey::test {
namespace {

using cli::Command;
using cli::Verb;

Command parsed(const std::vector<std::string>& args) {
  Command cmd;
  std::string error;
  EXPECT_TRUE(cli::parseArgs(args, cmd, error)) << error;
  return cmd;
}

TEST(VkeyArgs, AcceptedCommands) {
  Command c = parsed({"new", "--vid", "2fd1", "--enroll-count", "3", "--captures", "5"});
  EXPECT_EQ(c.verb, Verb::New);
  EXPECT_EQ(c.vendorId, 0x2FD1);
  EXPECT_EQ(c.enrollCount, 3u);
  EXPECT_EQ(c.captureCount, 5u);

  c = parsed({"--json", "touch", "thumb", "--bad", "--serial", "VK1"});
  EXPECT_EQ(c.verb, Verb::Touch);
  EXPECT_TRUE(c.json);
  EXPECT_TRUE(c.bad);
  EXPECT_EQ(c.finger, "thumb");
  EXPECT_EQ(c.serial, "VK1");

  c = parsed({"unplug", "VK2"});
  EXPECT_EQ(c.verb, Verb::Unplug);
  EXPECT_EQ(c.serial, "VK2");
  EXPECT_EQ(parsed({"new", "--vid", "0x2FD0"}).vendorId, 0x2FD0);
  EXPECT_EQ(parsed({"lift"}).verb, Verb::Lift);
  EXPECT_EQ(parsed({"status", "--help"}).verb, Verb::Help);
}

TEST(VkeyArgs, RefusedCommandsSayWhy) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"jump"},
      {"plug"},
      {"plug", "A", "B"},
      {"touch"},
      {"status", "extra"},
      {"new", "--vid", "xyz"},
      {"new", "--vid", "10000"},
      {"new", "--vid"},
      {"new", "--enroll-count", "0"},
      {"new", "--captures", "17"},
      {"plug", "A", "--vid", "2fd0"},
      {"lift", "--bad"},
      {"status", "--serial", "A"},
      {"touch", std::string(65, 'f')},
      {"reset", std::string(33, 'S')},
      {"status", "--frobnicate"},
  };
  for (const auto& args : cases) {
    Command cmd;
    std::string error;
    EXPECT_FALSE(cli::parseArgs(args, cmd, error)) << ::testing::PrintToString(args);
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace vkey::test
