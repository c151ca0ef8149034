// The registration file: what its parser accepts and refuses, and the file's checks on
// disk (owner, mode, links) as far as they can be made without root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "MorvaneToolForWBF/pam/Registration.h"
#include "MorvaneToolForWBF/pam/RegistrationFile.h"

namespace {

using namespace pam_morvane;

// Form of a login key in the file: "04" and 128 more hex digits, 130 in all, so 65 bytes. The
// bad-line cases below break this one form by a digit or a prefix.
const std::string kKey = "04" + std::string(128, 'a');

TEST(Registration, ParsesLinesCommentsAndBlanks) {
  // The second entry has leading spaces, tabs between its fields and a CRLF end. The \r has to be
  // dropped as well, or it would count as part of the key field.
  const ParsedRegistrations p = ParseRegistrations("# users and keys\n\nalice VK952BF0E1B1 " +
                                                   kKey + "\n  bob\tvkcc01\t" + kKey + "\r\n");
  // ASSERT here and on the size stops the test before entries[1] is read out of range.
  ASSERT_EQ(p.error, "");
  ASSERT_EQ(p.entries.size(), 2u);
  EXPECT_EQ(p.entries[1].user, "bob");
  EXPECT_EQ(p.entries[1].key[0], 0x04);
  // Two digits make a byte, so 130 digits fill key[0] to key[64]; checking both ends shows that no
  // digit was lost or shifted.
  EXPECT_EQ(p.entries[1].key[64], 0xAA);
  // Serials match without letter case, users exactly.
  EXPECT_TRUE(FindRegistration(p.entries, "bob", "VKCC01"));
  EXPECT_FALSE(FindRegistration(p.entries, "Bob", "VKCC01"));
  // What FormatRegistration writes reads back the same.
  const ParsedRegistrations again =
      ParseRegistrations(FormatRegistration("alice", "VK952BF0E1B1", p.entries[0].key));
  ASSERT_EQ(again.entries.size(), 1u);
  EXPECT_EQ(again.entries[0].key, p.entries[0].key);
}

// Any line that is not exactly one registration refuses the whole file.
TEST(Registration, RefusesTheWholeFileForOneBadLine) {
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"alice VK1\n", "line 1: not three fields: user, serial, login key"},
      {"alice VK1 " + kKey + " extra\n", "line 1: not three fields: user, serial, login key"},
      {"alice VK-1 " + kKey + "\n", "line 1: not a key serial"},
      {"alice VK1 05" + std::string(128, 'a') + "\n",
       "line 1: not a login key (04 and 128 hex digits)"},
      {"alice VK1 " + kKey.substr(2) + "\n", "line 1: not a login key (04 and 128 hex digits)"},
      {"alice VK1 04" + std::string(127, 'a') + "g\n",
       "line 1: not a login key (04 and 128 hex digits)"},
      {"al\x01ice VK1 " + kKey + "\n", "line 1: not a user name"},
      {"# ok\nalice VK1 " + kKey + "\nalice vk1 " + kKey + "\n",
       "line 3: the user and key are registered twice"},
      {std::string(1025, '#') + "\n", "line 1: longer than 1024 bytes"},
      {std::string(kMaxRegistrationBytes + 1, '\n'), "the file is larger than 1 MiB"},
  };
  for (const auto& c : cases) {
    const ParsedRegistrations p = ParseRegistrations(c.text);
    EXPECT_EQ(p.error, c.error) << c.text.substr(0, 80);
    EXPECT_TRUE(p.entries.empty());
  }
  // A space in the name would give the line four fields, so nothing is written instead.
  EXPECT_EQ(FormatRegistration("al ice", "VK1", {}), "");
}

class RegistrationFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the real name over the X's, so it needs this writable string, which then
    // holds the directory's path.
    std::string pattern = (std::filesystem::temp_directory_path() / "pam-reg-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    dir = pattern;
    file = (dir / "login-keys").string();
    // The temporary stream closes at the end of this statement, so the text is on disk before any
    // read. The mode is set afterwards because the umask decides what creation gives.
    std::ofstream(file) << "alice VK1 " << kKey << "\n";
    ::chmod(file.c_str(), 0644);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::filesystem::path dir;
  std::string file;
};

TEST_F(RegistrationFileTest, OnlyAFileOfRootsAloneIsRead) {
  const RegistrationFile read = ReadRegistrationFile(file);
  // The file belongs to whoever runs the test, so only root can see the accepting path. Root then
  // adds write permission for the group (0664) and for others (0646) one at a time, and either
  // alone must be enough to refuse.
  if (::geteuid() == 0) {
    EXPECT_EQ(read.status, ReadStatus::Ok) << read.error;
    EXPECT_EQ(read.entries.size(), 1u);
    ::chmod(file.c_str(), 0664);
    EXPECT_EQ(ReadRegistrationFile(file).status, ReadStatus::Unsafe);
    ::chmod(file.c_str(), 0646);
    EXPECT_EQ(ReadRegistrationFile(file).status, ReadStatus::Unsafe);
  } else {
    // A file of any other user is refused, whatever it says.
    EXPECT_EQ(read.status, ReadStatus::Unsafe);
  }
  const std::string link = (dir / "link").string();
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  const RegistrationFile viaLink = ReadRegistrationFile(link);
  EXPECT_EQ(viaLink.status, ReadStatus::Unsafe);
  // For a runner other than root the owner alone would give Unsafe, so the message is what shows
  // that the link itself was noticed.
  EXPECT_EQ(viaLink.error, link + " is a symbolic link; it is not followed");
  EXPECT_EQ(ReadRegistrationFile((dir / "none").string()).status, ReadStatus::Missing);
  // As root this directory has the right owner and mode 0700, so the refusal has to come from its
  // not being a regular file.
  EXPECT_EQ(ReadRegistrationFile(dir.string()).status, ReadStatus::Unsafe);
}

}  // namespace
