#include <gtest/gtest.h>

#include "platform/base/Library.h"

TEST(Library, WindowsNamesMapToSharedObjects) {
  const std::pair<const char*, const char*> cases[] = {
      {"SKF.dll", "libSKF.so"},
      {"/opt/tool/SKF.dll", "/opt/tool/libSKF.so"},
      {"/opt/tool/skf.DLL", "/opt/tool/libskf.so"},
      {"/opt/tool/libSKF.so", "/opt/tool/libSKF.so"},
      {".dll", ".dll"},
      {"/a.dll/b", "/a.dll/b"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(platform::MapLibraryName(in), out) << in;
}

TEST(Library, ProgramFolderHoldsTheRunningProgram) {
  const std::string folder = platform::GetProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(platform::GetProgramPath().rfind(folder, 0), 0u);
}

TEST(Library, MissingLibrariesAndSymbolsGiveNothing) {
  auto none = platform::ModuleHandle::Load(platform::GetProgramFolder() + "NoSuch.dll");
  EXPECT_FALSE(none);
  EXPECT_EQ(none.Symbol("malloc"), nullptr) << "an empty handle must not search the program";
  auto empty = platform::ModuleHandle::Load("");
  EXPECT_FALSE(empty);
  auto libc = platform::ModuleHandle::Load("libc.so.6");
  ASSERT_TRUE(libc);
  EXPECT_NE(libc.Symbol("malloc"), nullptr);
  EXPECT_EQ(libc.Symbol("no_such_symbol_here"), nullptr);
}
