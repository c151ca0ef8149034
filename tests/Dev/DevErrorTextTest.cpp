/*
 * Pairs error codes with their English and Chinese texts and checks that a code without a text
 * comes back as hexadecimal. The table test switches the language flag through a guard, while the
 * thread test uses only formatted codes and looks for one thread's text being overwritten by
 * another's.
 */
#include <string>
#include <thread>
#include <vector>

#include "FakeDevice.h"
#include "common/Dev/DevErrorText.h"

TEST(DevErrorText, TextsByLanguage) {
  struct Case {
    std::uint32_t code;
    const wchar_t* english;
    const wchar_t* chinese;
  };
  const Case cases[] = {
      {0x0A000024, L"The password is incorrect", L"密码不正确"},
      {0x0A000022, L"Device removed", L"设备被移除"},
      {0x0A000023, L"Device removed", L"设备被移除"},
      {0x0A00001B, L"Not Find Key", L"没有找到密钥(对)"},
      {0x0A000027, L"Password length is incorrect (6-16 digits)", L"密码长度不对(6-16位)"},
      {0x0B000005, L"No finger", L"没有放手指"},
      {0x8A000101, L"Load SKF DLL Fail", L"加载SKF DLL失败"},
      {0x8A000102, L"No Device", L"未找到可用设备"},
      // Codes without a text of their own: lower-case hex, no padding.
      {0x8A000103, L"0x8a000103", L"0x8a000103"},
      {0x8A000201, L"0x8a000201", L"0x8a000201"},
      {0x0A000002, L"0xa000002", L"0xa000002"},
      {8, L"0x8", L"0x8"},
      {0, L"0x0", L"0x0"},
      {0xFFFFFFFF, L"0xffffffff", L"0xffffffff"},
  };
  for (const Case& c : cases) {
    {
      // The inner block ends the guard before the Chinese expectation, because its destructor is
      // what sets the language back.
      LanguageScope english(true);
      EXPECT_EQ(std::wstring(GetDevErrorText(c.code)), c.english);
    }
    EXPECT_EQ(std::wstring(GetDevErrorText(c.code)), c.chinese);
  }
}

TEST(DevErrorText, FormattedTextsStayIntactPerThread) {
  // Each thread formats its own codes over and over; another thread's call must never
  // change the text a thread is holding.
  std::vector<std::thread> threads;
  // One slot per thread, so counting needs no lock; the slots are read only after the joins.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (std::uint32_t i = 0; i < 20000; ++i) {
        // Ranges never overlap: thread 2 covers 0x9200000 to 0x9204E1F, so a foreign text always
        // differs from the expected one.
        const std::uint32_t code = 0x9000000u + static_cast<std::uint32_t>(t) * 0x100000u + i;
        const wchar_t* text = GetDevErrorText(code);
        wchar_t expected[16];
        std::swprintf(expected, 16, L"0x%x", code);
        // Gives other threads a chance to format while this pointer is still held.
        std::this_thread::yield();
        if (std::wstring(text) != expected) ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}
