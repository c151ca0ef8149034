// Start-up of the management window: the first page for each state of the key, the
// connection box without a key, the clipboard, and the window settings after the
// list-row merge.
#include <QApplication>
#include <QClipboard>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "MorvaneToolForWBF/texts/Texts.h"
#include "MorvaneToolForWBF/ui/MyRichEditUI.h"
#include "common/Dev/DevErrorText.h"
#include "platform/base/Language.h"
#include "platform/toolkit/TestHooks.h"
#include "tests/app/MorvaneTestSupport.h"

namespace {

using namespace toolkit;
using managetest::MorvaneFixture;

class MorvaneStartup : public MorvaneFixture {};

std::wstring Clipboard() {
  return QGuiApplication::clipboard()->text().toStdWString();
}

// Locked refers to the old PIN field, which is filled with the factory PIN and disabled. The key
// itself is not locked.
TEST_F(MorvaneStartup, FactoryKeyOpensThePinPageWithTheDefaultPinLocked) {
  Open();
  EXPECT_EQ(Page(), 2);
  EXPECT_TRUE(window->PinIsDefault());
  CControlUI* oldPin = window->Find(L"pinOldEdit");
  ASSERT_NE(oldPin, nullptr);
  EXPECT_EQ(oldPin->GetText(), L"740352");
  EXPECT_FALSE(oldPin->IsEnabled());
  EXPECT_EQ(Text(L"changePINTips"), texts::FirstUsePinTip());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MorvaneStartup, FirstUseTakesTheFactoryPinFromTheSettings) {
  // A key whose factory PIN is not 740352, and the setting that names it.
  daemon.stop();
  // Starts again on the same state directory with another factory PIN; the reset that follows
  // brings the key back to that PIN. ChangePin is of no use in this test, because it always gives
  // 740352 as the old PIN.
  ASSERT_TRUE(daemon.start(stateDir, {"--factory-pin", "135790"}));
  ASSERT_EQ(client.reset(serial), 0u);
  const std::filesystem::path settings = stateDir / "settings";
  std::filesystem::create_directories(settings);
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // the window reads it.
  std::ofstream(settings / "registry.ini")
      << "[HKEY_CLASSES_ROOT\\vorthen\\Language]\nLanguage=en\nFactoryPin=135790\n";
  ::setenv("MORVANE_CONFIG_DIR", settings.c_str(), 1);
  // The variable is set around this call only. The window keeps the PIN it read here, so the
  // change further down works after the variable is gone.
  Open();
  ::unsetenv("MORVANE_CONFIG_DIR");
  EXPECT_EQ(Text(L"pinOldEdit"), L"135790");
  window->Find(L"pinNewEdit")->SetText(L"Abc123");
  window->Find(L"pinConfirmEdit")->SetText(L"Abc123");
  toolkit::testing::Click(window->Find(L"pinChangeMyBtn"));
  toolkit::testing::ProcessEvents();
  EXPECT_EQ(TakeBoxTexts(), std::vector<std::wstring>{texts::PinUpdated()});
  EXPECT_FALSE(window->PinIsDefault());
  std::uint32_t remaining = 0;
  EXPECT_EQ(client.verifyPin(serial, "Abc123", remaining), 0u);
}

// The first-time text goes both into the box and onto the clipboard, and no message appears,
// because nothing has been refused yet.
TEST_F(MorvaneStartup, NoKeyPairOpensTheKeyPageWithTheFirstTimeTextOnTheClipboard) {
  ChangePin();
  Open();
  EXPECT_EQ(Page(), 3);
  EXPECT_FALSE(window->KeyPairPresent());
  EXPECT_EQ(Text(L"keyMnemonicRichEdit"), texts::FirstTimeKeyText());
  EXPECT_EQ(Clipboard(), texts::FirstTimeKeyText());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MorvaneStartup, ReadyKeyOpensTheLoginPageAndCopiesThePrompt) {
  ChangePin();
  GenerateKeyPair();
  Open();
  EXPECT_EQ(Page(), 0);
  EXPECT_TRUE(window->KeyPairPresent());
  EXPECT_EQ(Clipboard(), MnemonicPlaceholder());
  EXPECT_TRUE(boxes.empty());
}

// The argument wins over the key: a pair does exist, but the window behaves as if there were none
// and refuses the fingerprint pages with the key pair message.
TEST_F(MorvaneStartup, NoKeyOptionOpensTheKeyPageWhateverTheKeyHolds) {
  ChangePin();
  GenerateKeyPair();
  Open(/*keyPairPresent=*/false);
  EXPECT_EQ(Page(), 3);
  EXPECT_EQ(Text(L"keyMnemonicRichEdit"), texts::FirstTimeKeyText());
  // The fingerprint pages stay closed until a key pair is made in this run.
  window->SelectPage(PAGE_CRYPTO);
  // Still page 3, since the refused choice leaves the selection where it was.
  EXPECT_EQ(Page(), 3);
  EXPECT_EQ(TakeBoxTexts(), std::vector<std::wstring>{texts::PleaseMakeKeyPair()});
}

// Covers both ways of starting. A plain start shows page 0, a start without a key pair shows page
// 3, and either one raises a single box.
TEST_F(MorvaneStartup, WithoutAKeyExactlyOneConnectionBoxAndTheLoginPage) {
  ASSERT_EQ(client.unplug(serial), 0u);
  for (bool keyPairPresent : {true, false}) {
    SCOPED_TRACE(keyPairPresent ? "plain start" : "-nokey");
    Open(keyPairPresent);
    EXPECT_EQ(Page(), keyPairPresent ? 0 : 3);
    // An absent key must not count as first use, or the window would ask for a new PIN.
    EXPECT_FALSE(window->PinIsDefault());
    const std::wstring expected =
        texts::Format(texts::ConnectFail(), GetDevErrorText(FPDEV_NO_DEVICE));
    EXPECT_EQ(TakeBoxTexts(), std::vector<std::wstring>{expected});
    EXPECT_TRUE(Rows(L"fpWBFList").empty());
    // Ends this window before the next round, so that the second start connects afresh and shows
    // its own box.
    CloseWindow();
  }
}

// The key stays plugged in; only the library path leads nowhere. The page is that of a plain start
// without a key, but the box carries the load error instead of the no-device one.
TEST_F(MorvaneStartup, WithoutTheDeviceLibraryTheSameAsWithoutAKey) {
  Open(true, ::testing::TempDir() + "/no-such-folder/SKF.dll");
  EXPECT_EQ(Page(), 0);
  EXPECT_EQ(TakeBoxTexts(), std::vector<std::wstring>{texts::Format(
                                texts::ConnectFail(), GetDevErrorText(FPDEV_LOAD_DLL_FAIL))});
}

TEST_F(MorvaneStartup, ChineseTextsOnAFactoryKeyAndWithoutKey) {
  // Must come before Open, as the texts are chosen while the window starts. TearDown puts the
  // language back.
  g_isEnglish = false;
  Open();
  EXPECT_EQ(Text(L"changePINTips"), L"第一次使用请重置密码，密码只能字母和数字，长度为6-16位");
  CloseWindow();
  ASSERT_EQ(client.unplug(serial), 0u);
  Open();
  // The record is not cleared between the two windows, so one box in total also shows that the
  // factory key raised none.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, L"提示");
  // Only the start and the last character are compared; the device error text stands between them.
  EXPECT_EQ(boxes[0].text.rfind(L"连接到设备失败：", 0), 0u);
  EXPECT_EQ(boxes[0].text.back(), L'！');
}

TEST_F(MorvaneStartup, RowMergeStopsResizingAndWidensTheCaptionBand) {
  ChangePin();
  GenerateKeyPair();
  Open();
  const CPaintManagerUI& pm = window->GetPaintManager();
  const RECT sizeBox = pm.GetSizeBox();
  // A size box of zero on all sides leaves no border to drag, so the window cannot be resized.
  EXPECT_EQ(sizeBox.left + sizeBox.top + sizeBox.right + sizeBox.bottom, 0);
  const RECT caption = pm.GetCaptionRect();
  EXPECT_EQ(caption.top, 5);
  EXPECT_EQ(caption.bottom, 100);
  EXPECT_EQ(pm.GetInitSize().cx, 700);
  EXPECT_EQ(pm.GetInitSize().cy, 450);
}

}  // namespace
