// The common window behaviour: default keys, clicks, custom controls, caption
// double-click and the choice of layout by language.
#include <gtest/gtest.h>

#include <cstdio>

#include "MorvaneToolForWBF/ui/MyButton.h"
#include "MorvaneToolForWBF/ui/MyRichEditUI.h"
#include "tests/app/AppTestSupport.h"

namespace {

using namespace toolkit;
namespace drive = toolkit::testing;
using apptest::ModalScript;
using apptest::TestDialog;

using apptest::kStillOpen;

// Runs the fixture dialog modally; `act` drives it from the modal hook.
UINT RunFixture(const std::function<void(TestDialog&)>& act) {
  TestDialog dialog(L"UITestBase");
  ModalScript script([&](WindowImplBase& w) { act(static_cast<TestDialog&>(w)); });
  dialog.Create(nullptr, L"fixture", 0x10CF0000, 0x00000100);
  dialog.CenterWindow();
  return dialog.ShowModal();
}

struct KeyCase {
  const wchar_t* focus;  // control given the focus first; empty for none
  WPARAM key;
  UINT result;  // kStillOpen when the key must leave the window open
};

class DefaultKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DefaultKeys, CloseOrKeepTheWindow) {
  const KeyCase& c = GetParam();
  const UINT result = RunFixture([&](TestDialog& w) {
    if (*c.focus != L'\0') w.Find(c.focus)->SetFocus();
    drive::PressKey(w, c.key);
    drive::ProcessEvents();
    if (!w.IsClosed()) w.Close(kStillOpen);
  });
  EXPECT_EQ(result, c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DefaultKeys,
    ::testing::Values(
        KeyCase{L"closebtn", VK_RETURN, kStillOpen}, KeyCase{L"minbtn", VK_RETURN, kStillOpen},
        KeyCase{L"btncancel", VK_RETURN, IDCANCEL},
        // Enter goes on to an ordinary button, which clicks: "btnok" closes.
        KeyCase{L"btnok", VK_RETURN, IDOK}, KeyCase{L"plainBtn", VK_RETURN, kStillOpen},
        KeyCase{L"", VK_ESCAPE, IDCANCEL}, KeyCase{L"plainBtn", VK_ESCAPE, IDCANCEL},
        KeyCase{L"flatMyBtn", VK_ESCAPE, IDCANCEL}, KeyCase{L"nameEdit", VK_ESCAPE, kStillOpen}),
    [](const auto& info) {
      return apptest::CaseName(info.param.focus) +
             (info.param.key == VK_RETURN ? "_Enter" : "_Escape");
    });

TEST(DefaultKeys, EscapeLeavesAFieldThenClosesFromItsContainer) {
  const UINT result = RunFixture([](TestDialog& w) {
    w.Find(L"nameEdit")->SetFocus();
    drive::PressKey(w, VK_ESCAPE);
    drive::ProcessEvents();
    EXPECT_FALSE(w.IsClosed());
    EXPECT_EQ(w.PaintManager().GetFocus(), w.Find(L"fieldRow"));
    EXPECT_TRUE(w.Find(L"nameEdit")->IsVisible());
    drive::PressKey(w, VK_ESCAPE);
  });
  EXPECT_EQ(result, IDCANCEL);
}

struct ClickCase {
  const wchar_t* button;
  UINT result;
};

class CommonClicks : public ::testing::TestWithParam<ClickCase> {};

TEST_P(CommonClicks, CloseWithTheirCode) {
  bool hiddenAtClose = false;
  const UINT result = RunFixture([&](TestDialog& w) {
    drive::Click(w.Find(GetParam().button));
    hiddenAtClose = !w.IsWindowVisible();
    drive::ProcessEvents();
    if (!w.IsClosed()) w.Close(kStillOpen);
  });
  EXPECT_EQ(result, GetParam().result);
  if (std::wstring(GetParam().button) == L"btnok") {
    EXPECT_TRUE(hiddenAtClose);
  }
}

INSTANTIATE_TEST_SUITE_P(Clicks, CommonClicks,
                         ::testing::Values(ClickCase{L"btnok", IDOK},
                                           ClickCase{L"btncancel", IDCANCEL},
                                           ClickCase{L"closebtn", IDCANCEL},
                                           ClickCase{L"plainBtn", kStillOpen}),
                         [](const auto& info) { return apptest::CaseName(info.param.button); });

// A window on the plain base, for contrast with the dialogs.
class PlainBaseWindow : public CMyBaseWin {
 public:
  std::wstring GetWindowClassName() const override { return L"PlainBase"; }
  std::wstring GetSkinFile() override { return L"UITestBase.xml"; }
  int GetResourceID() const override { return apptest::kFixtureResourceId; }
};

TEST(CaptionDoubleClick, NeverMaximisesADialog) {
  PlainBaseWindow plain;
  apptest::OpenModeless(plain);
  drive::DoubleClickAt(plain, POINT{100, 10});
  drive::ProcessEvents();
  EXPECT_TRUE(plain.IsMaximized()) << "the toolkit maximises a plain window";
  apptest::CloseAndSettle(plain);

  TestDialog dialog(L"UITestBase");
  apptest::OpenModeless(dialog);
  const RECT before = dialog.GetWindowRect();
  drive::DoubleClickAt(dialog, POINT{100, 10});
  drive::ProcessEvents();
  EXPECT_FALSE(dialog.IsMaximized());
  EXPECT_EQ(dialog.GetWindowRect().Width(), before.Width());
  EXPECT_EQ(dialog.GetWindowRect().Height(), before.Height());
  apptest::CloseAndSettle(dialog);
}

TEST(CustomControls, TagsAreMatchedWithoutCaseAndUnknownTagsAreSkipped) {
  TestDialog dialog(L"UITestBase");
  apptest::OpenModeless(dialog);
  EXPECT_NE(dynamic_cast<CMyButton*>(dialog.Find(L"flatMyBtn")), nullptr);
  EXPECT_NE(dynamic_cast<CMyRichEditUI*>(dialog.Find(L"noteRichEdit")), nullptr);
  EXPECT_EQ(dialog.Find(L"flatMyBtn")->GetClass(), L"Button");
  EXPECT_EQ(dialog.Find(L"unknownTag"), nullptr);
  EXPECT_EQ(apptest::TextOf(dialog, L"afterUnknown"), L"built");

  std::unique_ptr<CControlUI> button(dialog.CreateControl(L"mYbUtToN"));
  std::unique_ptr<CControlUI> rich(dialog.CreateControl(L"MYRICHEDIT"));
  std::unique_ptr<CControlUI> other(dialog.CreateControl(L"Gauge"));
  EXPECT_NE(dynamic_cast<CMyButton*>(button.get()), nullptr);
  EXPECT_NE(dynamic_cast<CMyRichEditUI*>(rich.get()), nullptr);
  EXPECT_EQ(other, nullptr);
  apptest::CloseAndSettle(dialog);
}

TEST(CustomControls, BorderlessMyButtonShowsAFocusFrameWhileFocused) {
  TestDialog dialog(L"UITestBase");
  apptest::OpenModeless(dialog);
  CControlUI* flat = dialog.Find(L"flatMyBtn");
  CControlUI* framed = dialog.Find(L"framedMyBtn");
  CControlUI* plain = dialog.Find(L"plainBtn");
  const RECT none{0, 0, 0, 0}, one{1, 1, 1, 1}, two{2, 2, 2, 2};

  for (int round = 0; round < 2; ++round) {  // focusing again repeats the frame
    flat->SetFocus();
    EXPECT_EQ(flat->GetBorderSize(), one);
    EXPECT_EQ(flat->GetFocusBorderColor(), CMyButton::kFocusFrameColor);
    EXPECT_TRUE(flat->IsFocused());
    plain->SetFocus();
    EXPECT_EQ(flat->GetBorderSize(), none);
    EXPECT_FALSE(flat->IsFocused());
  }
  framed->SetFocus();
  EXPECT_EQ(framed->GetBorderSize(), two);
  EXPECT_EQ(framed->GetFocusBorderColor(), 0xFF445566u);
  plain->SetFocus();
  EXPECT_EQ(framed->GetBorderSize(), two);
  apptest::CloseAndSettle(dialog);
}

class MnemonicPrompt : public ::testing::TestWithParam<bool> {};

TEST_P(MnemonicPrompt, GoesOnFirstFocusButTypedTextStays) {
  apptest::LanguageScope language(GetParam());
  TestDialog dialog(L"UITestBase.xml", apptest::kFixtureResourceId, false);
  apptest::OpenModeless(dialog);
  auto* rich = static_cast<CMyRichEditUI*>(dialog.Find(L"noteRichEdit"));
  CControlUI* elsewhere = dialog.Find(L"plainBtn");

  rich->SetTextColor(0xFF808080);
  rich->SetText(MnemonicPlaceholder());
  rich->SetFocus();
  EXPECT_EQ(rich->GetText(), L"");
  EXPECT_EQ(rich->GetTextColor(), CMyRichEditUI::kTypedTextColor);

  // One character changed, or the other language's prompt: both are the user's text.
  std::wstring edited = MnemonicPlaceholder();
  edited.back() = L'.';
  for (const std::wstring& text : {edited, std::wstring(L"abandon ability able")}) {
    elsewhere->SetFocus();
    rich->SetText(text);
    rich->SetFocus();
    EXPECT_EQ(rich->GetText(), text);
  }
  apptest::CloseAndSettle(dialog);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, MnemonicPrompt, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "English" : "Chinese"; });

TEST(Shadow, DialogsCarryTheCommonShadow) {
  TestDialog dialog(L"UITestBase");
  apptest::OpenModeless(dialog);
  CWndShadow& shadow = dialog.Shadow();
  EXPECT_EQ(shadow.GetSize(), 2);
  EXPECT_EQ(shadow.GetSharpness(), 5u);
  EXPECT_EQ(shadow.GetDarkness(), 200u);
  EXPECT_EQ(shadow.GetPosition(), (POINT{0, 0}));
  EXPECT_TRUE(shadow.IsShown());
  apptest::CloseAndSettle(dialog);
}

TEST(LayoutFailure, EndsTheProgramWithExitCode1) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SetErrorBoxHook([](const std::wstring& text, const std::wstring& caption) {
          const bool expected = text == L"加载资源文件失败" && caption == L"Duilib";
          std::fprintf(stderr, "%s\n", expected ? "error box shown" : "unexpected box");
        });
        TestDialog missing(L"UINoSuchLayout");
        missing.Create(nullptr, L"x", 0x10CF0000, 0x100);
      },
      ::testing::ExitedWithCode(1), "error box shown");
}

TEST(LayoutChoice, FlagPicksTheFileWhenAWindowIsCreated) {
  apptest::LanguageScope chinese(false);
  TestDialog first(L"UITestBase");
  apptest::OpenModeless(first);
  EXPECT_EQ(first.PaintManager().GetClientSize(), (SIZE{300, 200}));

  g_isEnglish = true;
  TestDialog second(L"UITestBase");
  apptest::OpenModeless(second);
  EXPECT_EQ(second.PaintManager().GetClientSize(), (SIZE{320, 210}));
  // The window made earlier keeps its layout.
  EXPECT_EQ(first.PaintManager().GetClientSize(), (SIZE{300, 200}));
  apptest::CloseAndSettle(second);
  apptest::CloseAndSettle(first);
}

}  // namespace
