// Page gating by the set-up order, the F-keys, the Ctrl+Shift chords, Enter and Escape.
#include <QApplication>
#include <QClipboard>

#include <gtest/gtest.h>

#include "MorvaneToolForWBF/ui/MenuUI.h"
#include "platform/toolkit/WindowHost.h"

#include "MorvaneToolForWBF/texts/Texts.h"
#include "platform/toolkit/TestHooks.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/MorvaneTestSupport.h"

namespace {

using namespace toolkit;
namespace drive = toolkit::testing;
using managetest::MorvaneFixture;

// Each state builds on the one before: FirstUse keeps the factory PIN, NoKeyPair has a changed
// PIN, Ready has a changed PIN and a key pair.
enum class KeyState { FirstUse, NoKeyPair, Ready };

struct GateCase {
  const char* what;
  KeyState state;
  const wchar_t* option;   // clicked option
  int page;                // page shown afterwards
  const wchar_t* message;  // the one box shown, or null
};

class MorvaneGating : public MorvaneFixture, public ::testing::WithParamInterface<GateCase> {
 protected:
  // Puts the key itself into the wanted state through the client and only then opens the window,
  // which picks its first page from what the key holds. FirstUse runs neither step, Ready runs
  // both.
  void Prepare(KeyState state) {
    if (state != KeyState::FirstUse) ChangePin();
    if (state == KeyState::Ready) GenerateKeyPair();
    Open();
    // Drops anything shown during start-up, so a test sees only the boxes its own actions cause.
    boxes.clear();
  }
};

TEST_P(MorvaneGating, ClickOnAnOption) {
  const GateCase& c = GetParam();
  Prepare(c.state);
  // Start from a page other than the target, so the click changes the selection.
  if (c.state == KeyState::Ready) window->SelectPage(c.page == PAGE_KEY ? PAGE_PIN : PAGE_KEY);
  drive::Click(window->Find(c.option));
  drive::ProcessEvents();
  // In a refused case the window opened on this page already, so the check shows that the click
  // did not move it.
  EXPECT_EQ(Page(), c.page);
  // Stays empty for a null message, so the comparison also fails on a box that nobody expected.
  std::vector<std::wstring> expected;
  if (c.message != nullptr) expected.push_back(c.message);
  EXPECT_EQ(TakeBoxTexts(), expected);
}

// Both texts are spelled out instead of coming from texts, so a change of the wording makes these
// cases fail.
const wchar_t* const kA = L"Please generate a PIN!";
const wchar_t* const kB = L"Please generate or recover the encryption key pair first!";

// The PIN is asked for before the key pair: on first use both are missing, yet a fingerprint
// option answers with kA and page 2. Only once the PIN is changed does the same click give kB and
// page 3.
INSTANTIATE_TEST_SUITE_P(
    Table, MorvaneGating,
    ::testing::Values(GateCase{"first use key", KeyState::FirstUse, L"keyOption", 2, kA},
                      GateCase{"first use crypto", KeyState::FirstUse, L"fpCryptoOption", 2, kA},
                      GateCase{"first use wbf", KeyState::FirstUse, L"fpWBFOption", 2, kA},
                      GateCase{"no pair crypto", KeyState::NoKeyPair, L"fpCryptoOption", 3, kB},
                      GateCase{"no pair wbf", KeyState::NoKeyPair, L"fpWBFOption", 3, kB},
                      GateCase{"no pair pin", KeyState::NoKeyPair, L"pinOption", 2, nullptr},
                      GateCase{"ready crypto", KeyState::Ready, L"fpCryptoOption", 1, nullptr},
                      GateCase{"ready wbf", KeyState::Ready, L"fpWBFOption", 0, nullptr},
                      GateCase{"ready key", KeyState::Ready, L"keyOption", 3, nullptr}),
    [](const auto& info) { return apptest::CaseName(info.param.what); });

TEST_F(MorvaneGating, FunctionKeysSelectPagesThroughTheGating) {
  Prepare(KeyState::FirstUse);
  struct {
    WPARAM key;
    // F1 to F4 stand for pages 0 to 3. On first use the window stays on page 2, so F3 alone raises
    // no box.
    int page;
    bool refused;
  } const cases[] = {{VK_F4, 2, true}, {VK_F2, 2, true}, {VK_F1, 2, true}, {VK_F3, 2, false}};
  for (const auto& c : cases) {
    drive::PressKey(*window, c.key);
    drive::ProcessEvents();
    EXPECT_EQ(Page(), c.page) << c.key;
    EXPECT_EQ(TakeBoxTexts().size(), c.refused ? 1u : 0u) << c.key;
  }
  // The PIN and the key pair are now changed behind the window's back, through the client, so a
  // new window has to read the key again.
  CloseWindow();
  ChangePin();
  GenerateKeyPair();
  Open();
  // A ready key opens on page 0, so with this order each press has to change the page. VK_F1 + 3
  // is VK_F4, for example.
  for (int page : {3, 1, 2, 0}) {
    drive::PressKey(*window, VK_F1 + page);
    drive::ProcessEvents();
    EXPECT_EQ(Page(), page);
  }
  EXPECT_TRUE(boxes.empty());
}

// Ctrl, Shift and the letter arrive as separate presses, and letters typed between Ctrl and Shift
// do not disarm the chord. The question comes up although the window is on page 0, not on the key
// page.
TEST_F(MorvaneGating, ChordArmedByCtrlLongBeforeShift) {
  Prepare(KeyState::Ready);
  questionAnswers = {IDNO};
  drive::PressKey(*window, VK_CONTROL);
  drive::TypeText(*window, L"xy");
  EXPECT_TRUE(boxes.empty());
  drive::PressKey(*window, VK_SHIFT);
  drive::PressKey(*window, 'G', L"G");
  drive::ProcessEvents();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].question);
  EXPECT_EQ(boxes[0].text, texts::QuestionRegenerate());
  EXPECT_EQ(authCount, 0);  // declined: the key is not touched
  // The chord is used up: the next G does nothing.
  drive::PressKey(*window, 'G', L"G");
  drive::ProcessEvents();
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(MorvaneGating, ChordFocusesPinFieldsOnlyWhereVisible) {
  Prepare(KeyState::Ready);
  window->SelectPage(PAGE_KEY);
  drive::PressKey(*window, VK_CONTROL);
  drive::PressKey(*window, VK_SHIFT);
  drive::PressKey(*window, 'O');
  EXPECT_FALSE(window->Find(L"pinOldEdit")->IsFocused());
  window->SelectPage(PAGE_PIN);
  // The chord is pressed again from the start, because a letter uses it up.
  drive::PressKey(*window, VK_CONTROL);
  drive::PressKey(*window, VK_SHIFT);
  drive::PressKey(*window, 'N');
  drive::ProcessEvents();
  EXPECT_TRUE(window->Find(L"pinNewEdit")->IsFocused());
}

TEST_F(MorvaneGating, EnterChangesThePinOnlyOnThePinPage) {
  Prepare(KeyState::Ready);
  window->SelectPage(PAGE_WBF);
  drive::PressKey(*window, VK_RETURN);
  drive::ProcessEvents();
  EXPECT_TRUE(boxes.empty());
  window->SelectPage(PAGE_PIN);
  // Enter is pressed with the focus in a PIN field, as it would be after typing.
  window->Find(L"pinNewEdit")->SetFocus();
  drive::PressKey(*window, VK_RETURN);
  drive::ProcessEvents();
  // All three fields empty: the new PIN equals the old one.
  EXPECT_EQ(TakeBoxTexts(), std::vector<std::wstring>{texts::PinSameAsOld()});
}

TEST_F(MorvaneGating, EscapeClosesOnlyWithoutFocus) {
  Prepare(KeyState::Ready);
  window->SelectPage(PAGE_PIN);
  window->Find(L"pinOldEdit")->SetFocus();
  drive::PressKey(*window, VK_ESCAPE);
  drive::ProcessEvents();
  EXPECT_FALSE(window->IsClosed());
  // Without a focused control the same key closes the window. Closing may take further events,
  // hence the wait with Settle.
  window->GetPaintManager().SetFocus(nullptr);
  drive::PressKey(*window, VK_ESCAPE);
  EXPECT_TRUE(Settle([&] { return window->IsClosed(); }));
}

TEST_F(MorvaneGating, RightClickOnTheMnemonicBoxOffersPaste) {
  Prepare(KeyState::Ready);
  window->SelectPage(PAGE_KEY);
  auto* box = dynamic_cast<CRichEditUI*>(window->Find(L"keyMnemonicRichEdit"));
  ASSERT_NE(box, nullptr);
  box->SetText(L"");
  // This has to follow Prepare, since start-up puts its own text on the clipboard.
  QGuiApplication::clipboard()->setText(QStringLiteral("pasted words"));
  // The menu is the one window that appears with the right click.
  const QWidgetList before = QApplication::topLevelWidgets();
  drive::RightClick(box);
  drive::ProcessEvents();
  CMenuUI* menu = nullptr;
  // Skips the windows that were there before the click, the main window among them, as well as
  // hidden ones; the cast then leaves menu null for a host of another kind.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* host = dynamic_cast<WindowHost*>(top);
    if (host != nullptr && !before.contains(top) && host->isVisible())
      menu = dynamic_cast<CMenuUI*>(host->Window());
  }
  ASSERT_NE(menu, nullptr);
  drive::Click(menu->PaintManager().FindControl(L"pasteConEle"));
  drive::ProcessEvents();
  EXPECT_EQ(box->GetText(), L"pasted words");
}

}  // namespace
