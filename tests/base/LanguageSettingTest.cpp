#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/Language.h"
#include "platform/base/Registry.h"

namespace fs = std::filesystem;

// Points the settings folder at a fresh temporary folder for one test.
class SettingsFolderTest : public ::testing::Test {
 protected:
  SettingsFolderTest() {
    char pattern[] = "/tmp/morvane-settings-XXXXXX";
    folder_ = mkdtemp(pattern);
    setenv("MORVANE_CONFIG_DIR", folder_.c_str(), 1);
  }
  ~SettingsFolderTest() override {
    unsetenv("MORVANE_CONFIG_DIR");
    fs::remove_all(folder_);
  }
  void WriteRegistry(const std::string& content) {
    std::ofstream(folder_ / "registry.ini", std::ios::binary) << content;
  }
  fs::path folder_;
};

namespace {

std::string LanguageFile(const std::string& value) {
  return "; written by the installer\n[HKEY_CLASSES_ROOT\\vorthen\\Language]\nLanguage=" + value +
         "\n";
}

}  // namespace

TEST_F(SettingsFolderTest, OnlyTheExactValueEnSelectsEnglish) {
  struct Case {
    std::string file;
    bool english;
  };
  const Case cases[] = {
      {LanguageFile("en"), true},
      {"[hkey_classes_root\\VORTHEN\\language]\r\nlanguage=en\r\n", true},
      {LanguageFile("EN"), false},
      {LanguageFile("en "), false},
      {LanguageFile("eng"), false},
      {LanguageFile("zh"), false},
      {LanguageFile(""), false},
      {LanguageFile(std::string(63, 'x')), false},
      {LanguageFile("en" + std::string(62, ' ')), false},  // over 64 bytes with terminator
      {"[HKEY_CLASSES_ROOT\\vorthen\\Other]\nLanguage=en\n", false},
      {"[HKEY_CLASSES_ROOT\\vorthen\\Language]\nLang=en\n", false},
      {LanguageFile("en") + "this line is not a setting\n", false},  // malformed file
      {"Language=en\n", false},                                      // value outside a key
      {"", false},
  };
  for (const Case& c : cases) {
    WriteRegistry(c.file);
    EXPECT_EQ(ReadLanguageSetting(), c.english) << c.file;
  }
}

TEST_F(SettingsFolderTest, MissingOrUnreadableFileSelectsChinese) {
  EXPECT_FALSE(ReadLanguageSetting());
  fs::create_directory(folder_ / "registry.ini");  // exists but cannot be read as a file
  EXPECT_FALSE(ReadLanguageSetting());
}

TEST_F(SettingsFolderTest, QueryReportsSizeAndRefusesSmallBuffers) {
  using namespace platform;
  WriteRegistry(LanguageFile("en"));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "vorthen\\Language", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD size = 0;
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueExA(key, "Language", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(type, REG_SZ);
  BYTE small[2] = {};
  size = sizeof(small);
  EXPECT_EQ(RegQueryValueExA(key, "Language", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "vorthen\\Language", 0, 0xF003F, &key),
            ERROR_ACCESS_DENIED)
      << "the store is read-only";
  EXPECT_EQ(key, nullptr);
}
