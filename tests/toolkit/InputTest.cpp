// Keys and mouse through the toolkit: default keys, key-downs, focused edits, and the
// notifications of buttons, options, check boxes, lists and rich edits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QTextEdit>

#include <map>

#include "SkinFixture.h"
#include "platform/toolkit/WindowHost.h"

namespace toolkit {
namespace {

constexpr int kInputSkin = 200;

const char* kInputLayout = R"(<Window size="300,260">
  <VerticalLayout name="root">
    <Edit name="edit" height="30"/>
    <RichEdit name="rich" height="60" wantreturn="true" multiline="true"/>
    <Button name="btn" height="30"/>
    <HorizontalLayout name="opts" height="30">
      <Option name="o1" group="g" selected="true" width="50"/>
      <Option name="o2" group="g" width="50"/>
      <CheckBox name="cb" width="50"/>
    </HorizontalLayout>
    <List name="list" header="hidden" height="60">
      <ListContainerElement name="row1" height="20"><Label text="Copy"/></ListContainerElement>
      <ListContainerElement name="sep" height="10" mouse="false"/>
      <ListContainerElement name="row2" height="20"><Label text="Paste"/></ListContainerElement>
    </List>
  </VerticalLayout>
</Window>)";

// Two rich edits alike, one on the page shown and one on the page behind it.
const char* kPagesLayout = R"(<Window size="300,200">
  <TabLayout name="tab" selectedid="0">
    <VerticalLayout><RichEdit name="front" height="60" textcolor="#FF3C4652"/></VerticalLayout>
    <VerticalLayout><RichEdit name="behind" height="60" textcolor="#FF3C4652"/></VerticalLayout>
  </TabLayout>
</Window>)";

class InputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::RegisterSkin(kInputSkin, {{"input.xml", kInputLayout}, {"pages.xml", kPagesLayout}});
  }
  void SetUp() override { window = test::OpenWindow(kInputSkin, L"input.xml"); }
  CControlUI* Find(const wchar_t* name) { return window->Manager().FindControl(name); }
  void Press(WPARAM vk, const std::wstring& text = L"") { testing::PressKey(*window, vk, text); }

  std::unique_ptr<test::RecordingWindow> window;
};

TEST_F(InputTest, EnterAndEscapeReachDefaultKeysBeforeAnythingElse) {
  for (LRESULT consume : {0, 1}) {
    window->messages.clear();
    window->defaultKeys.clear();
    window->defaultKeyResult = consume;
    Press(VK_RETURN);
    Press(VK_ESCAPE);
    EXPECT_EQ(window->defaultKeys, (std::vector<WPARAM>{VK_RETURN, VK_ESCAPE}));
    if (consume) {
      EXPECT_TRUE(window->KeyDowns().empty());
    } else {
      EXPECT_EQ(window->KeyDowns(), (std::vector<WPARAM>{VK_RETURN, VK_ESCAPE}));
    }
  }
}

TEST_F(InputTest, OtherKeyDownsReachHandleMessageWithVirtualKeys) {
  Press(VK_CONTROL);
  Press(VK_SHIFT);
  Press(0x41, L"a");
  Press(VK_F5);
  Press(0x37, L"7");
  EXPECT_EQ(window->KeyDowns(), (std::vector<WPARAM>{VK_CONTROL, VK_SHIFT, 0x41, 0x74, 0x37}));
  EXPECT_TRUE(window->defaultKeys.empty());
}

// Keys outside the letters, digits and named keys still reach the handler, each with a
// code, so a window's chord rules see them.
TEST_F(InputTest, EveryKeyDownReachesHandleMessageWithACode) {
  struct Case {
    int qtKey;
    const wchar_t* text;
    bool keypad;
    WPARAM expected;
  };
  const Case cases[] = {
      {Qt::Key_Exclam, L"!", false, '1'},  // Shift+1 as X11 reports it
      {Qt::Key_ParenRight, L")", false, '0'},
      {Qt::Key_Comma, L",", false, VK_OEM_COMMA},
      {Qt::Key_Question, L"?", false, VK_OEM_2},
      {Qt::Key_BraceLeft, L"{", false, VK_OEM_4},
      {Qt::Key_Asterisk, L"*", true, VK_MULTIPLY},
      {Qt::Key_Minus, L"-", true, VK_SUBTRACT},
      {Qt::Key_7, L"7", true, VK_NUMPAD0 + 7},
      {Qt::Key_Minus, L"-", false, VK_OEM_MINUS},
      {Qt::Key_CapsLock, L"", false, VK_CAPITAL},
      {Qt::Key_VolumeUp, L"", false, VK_UNKNOWN_KEY},
      {Qt::Key_unknown, L"\u00e9", false, VK_UNKNOWN_KEY},
  };
  for (const Case& c : cases) {
    window->messages.clear();
    testing::PressQtKey(*window, c.qtKey, c.text, false, false, c.keypad);
    EXPECT_EQ(window->KeyDowns(), std::vector<WPARAM>{c.expected}) << std::hex << c.qtKey;
  }
}

TEST_F(InputTest, FocusedEditKeepsItsKeysButOffersEnterAndEscape) {
  auto* edit = static_cast<CEditUI*>(Find(L"edit"));
  edit->SetFocus();
  testing::TypeText(*window, L"ab");
  Press(VK_LEFT);
  testing::TypeText(*window, L"X");
  EXPECT_EQ(edit->GetText(), L"aXb");
  EXPECT_TRUE(window->KeyDowns().empty());

  window->defaultKeyResult = 1;  // even a consumed Enter still reaches the edit
  window->notes.clear();
  Press(VK_RETURN);
  Press(VK_ESCAPE);
  EXPECT_EQ(window->defaultKeys, (std::vector<WPARAM>{VK_RETURN, VK_ESCAPE}));
  EXPECT_EQ(window->notes, (std::vector<std::wstring>{L"return:edit"}));
}

TEST_F(InputTest, EditFocusedBeforeTheWindowIsShownTakesTheTyping) {
  test::RecordingWindow late(kInputSkin, L"input.xml");
  late.onInit = [&] { late.Manager().FindControl(L"edit")->SetFocus(); };
  late.Create(nullptr, L"late", 0, 0);
  late.ShowWindow();
  testing::TypeText(late, L"740352");
  EXPECT_EQ(late.Manager().FindControl(L"edit")->GetText(), L"740352");
  EXPECT_TRUE(late.KeyDowns().empty());
}

TEST_F(InputTest, EditLimitsLengthAndMasksPasswords) {
  auto* edit = static_cast<CEditUI*>(Find(L"edit"));
  edit->SetMaxChar(3);
  edit->SetPasswordMode(true);
  edit->SetFocus();
  testing::TypeText(*window, L"abcd");
  EXPECT_EQ(edit->GetText(), L"abc");
  EXPECT_TRUE(edit->IsPasswordMode());
  EXPECT_FALSE(edit->GetLineEdit()->displayText().contains(QLatin1Char('a')));
}

// A password is overwritten in the editor's own buffer when the program replaces it
// and when the edit goes: a string that still shares that buffer sees zeros. Text of
// an ordinary edit is left alone, as others may share it.
TEST_F(InputTest, PasswordEditWipesItsTextWhenReplacedAndWhenItGoes) {
  auto* edit = static_cast<CEditUI*>(Find(L"edit"));
  edit->SetFocus();
  testing::TypeText(*window, L"plain");
  const QString plain = edit->GetLineEdit()->text();
  edit->SetText(L"");
  EXPECT_EQ(plain, QStringLiteral("plain"));

  edit->SetPasswordMode(true);
  testing::TypeText(*window, L"Abc123");
  const QString typed = edit->GetLineEdit()->text();
  ASSERT_EQ(typed, QStringLiteral("Abc123"));
  edit->SetText(L"");
  EXPECT_EQ(typed, QString(6, QChar(0)));
  EXPECT_TRUE(edit->GetText().empty());

  testing::TypeText(*window, L"Xyz789");
  const QString second = edit->GetLineEdit()->text();
  ASSERT_EQ(second, QStringLiteral("Xyz789"));
  ASSERT_TRUE(static_cast<CContainerUI*>(Find(L"root"))->Remove(edit));
  testing::ProcessEvents();  // the control goes after the current event
  EXPECT_EQ(second, QString(6, QChar(0)));
}

// A PIN field's text as a secret: the same characters GetText() gives (UTF-16 pairs
// joined, a lone surrogate replaced).
TEST_F(InputTest, PasswordEditGivesItsTextAsTheSameSecret) {
  auto* edit = static_cast<CEditUI*>(Find(L"edit"));
  edit->SetPasswordMode(true);
  const QString texts[] = {QStringLiteral("Abc123"), QString::fromUcs4(U"\U0001F600pin9"),
                           QString(QChar(0xD83D)) + QStringLiteral("x"), QString()};
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    edit->GetLineEdit()->setText(text);
    EXPECT_EQ(edit->GetSecretText().view(), edit->GetText());
  }
}

// An edit on a page not shown yet has no editor; what is set on it before is all there
// when its page comes on screen, and typing then reaches it.
TEST(LateEditorTest, EditOfAHiddenPageGetsEverySettingWhenShown) {
  test::RegisterSkin(kInputSkin + 1, {{"late.xml", R"(<Window size="200,100">
  <Font id="1" name="Liberation Sans" size="18"/>
  <VerticalLayout name="root">
    <VerticalLayout name="page" visible="false">
      <Edit name="edit" height="30" maxchar="4" password="true" font="1"/>
      <Edit name="late" height="30" readonly="true" textcolor="#FF102030" disabledtextcolor="#FF808080" align="center" font="1"/>
      <Edit name="early" height="30" readonly="true" textcolor="#FF102030" disabledtextcolor="#FF808080" align="center" font="1"/>
    </VerticalLayout>
  </VerticalLayout>
</Window>)"}});
  auto window = test::OpenWindow(kInputSkin + 1, L"late.xml");
  auto* edit = static_cast<CEditUI*>(window->Manager().FindControl(L"edit"));
  ASSERT_NE(edit, nullptr);
  edit->SetText(L"ab");
  edit->SetPromptText(L"PIN");
  auto* early = static_cast<CEditUI*>(window->Manager().FindControl(L"early"));
  early->GetLineEdit();
  for (const wchar_t* name : {L"late", L"early"}) {
    CControlUI* control = window->Manager().FindControl(name);
    control->SetText(L"740352");
    control->SetEnabled(false);
  }
  EXPECT_EQ(edit->ExistingLineEdit(), nullptr);
  EXPECT_EQ(edit->GetText(), L"ab");
  EXPECT_EQ(edit->GetMaxChar(), 4u);
  EXPECT_TRUE(edit->IsPasswordMode());
  // A font of the same id merged into the window later leaves the edit as it was set up,
  // as it leaves an edit whose editor already exists.
  QFont later = window->Manager().GetFont(1);
  later.setPixelSize(11);
  window->Manager().AddFont(1, later, false);

  window->Manager().FindControl(L"page")->SetVisible(true);
  testing::ProcessEvents();
  QLineEdit* line = edit->ExistingLineEdit();
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->isVisible());
  EXPECT_FALSE(line->geometry().isEmpty());
  EXPECT_EQ(line->text(), QStringLiteral("ab"));
  EXPECT_EQ(line->placeholderText(), QStringLiteral("PIN"));
  EXPECT_EQ(line->echoMode(), QLineEdit::Password);
  EXPECT_EQ(line->font().pixelSize(), 18);
  edit->SetText(L"");
  edit->SetFocus();
  testing::TypeText(*window, L"cdefg");
  EXPECT_EQ(edit->GetText(), L"cdef");

  // Set up the same way, an edit whose editor is made late looks and behaves as one
  // whose editor was made at once.
  auto* late = static_cast<CEditUI*>(window->Manager().FindControl(L"late"));
  ASSERT_NE(late->ExistingLineEdit(), nullptr);
  QLineEdit* a = late->ExistingLineEdit();
  QLineEdit* b = early->ExistingLineEdit();
  EXPECT_EQ(a->text(), b->text());
  EXPECT_EQ(a->isEnabled(), b->isEnabled());
  EXPECT_TRUE(a->isReadOnly());
  EXPECT_EQ(a->palette(), b->palette());
  EXPECT_EQ(a->font(), b->font());
  EXPECT_EQ(a->alignment(), b->alignment());
  EXPECT_EQ(a->geometry().size(), b->geometry().size());
}

TEST_F(InputTest, RichEditGetsTypedTextWhenTheWindowConsumesKeyDowns) {
  auto* rich = static_cast<CRichEditUI*>(Find(L"rich"));
  bool consume = true;
  window->onMessage = [&](UINT msg, WPARAM, LPARAM, bool& handled) -> LRESULT {
    if (msg == WM_KEYDOWN && consume) handled = true;
    return 1;
  };
  rich->SetFocus();
  testing::TypeText(*window, L"hi");
  Press(VK_LEFT);
  Press(VK_DELETE);
  testing::TypeText(*window, L"X");
  EXPECT_EQ(rich->GetText(), L"hiX");  // cursor keys and Delete had no effect
  EXPECT_EQ(window->KeyDowns(), (std::vector<WPARAM>{0x48, 0x49, VK_LEFT, VK_DELETE, 0x58}));
  Press(VK_BACK);
  EXPECT_EQ(rich->GetText(), L"hi");

  consume = false;
  Press(VK_LEFT);
  testing::TypeText(*window, L"X");
  Press(VK_RETURN);
  EXPECT_EQ(rich->GetText(), L"hX\ni");
}

TEST_F(InputTest, RichEditTextSelectionAndClipboard) {
  auto* rich = static_cast<CRichEditUI*>(Find(L"rich"));
  rich->SetText(L"恢复加密");
  rich->AppendText(L" key");
  EXPECT_EQ(rich->GetText(), L"恢复加密 key");
  EXPECT_EQ(rich->GetTextLength(), 8);
  rich->SetSel(0, 2);
  rich->Copy();
  EXPECT_EQ(QApplication::clipboard()->text().toStdWString(), L"恢复");
  rich->SetSel(8, 8);
  rich->Paste();
  EXPECT_EQ(rich->GetText(), L"恢复加密 key恢复");
  rich->SetSelAll();
  EXPECT_EQ(rich->GetSelText(), rich->GetText());
  rich->SetReadOnly(true);
  rich->Paste();
  EXPECT_EQ(rich->GetTextLength(), 10);
}

// An edit on a page not shown yet has no editor; what it is given and what it copies are
// what its editor would hold and copy, and the editor made when the page shows takes
// the text and the selection over.
TEST_F(InputTest, RichEditBehindAPageWorksBeforeItsEditorIsMade) {
  auto pages = test::OpenWindow(kInputSkin, L"pages.xml");
  auto* front = static_cast<CRichEditUI*>(pages->Manager().FindControl(L"front"));
  auto* behind = static_cast<CRichEditUI*>(pages->Manager().FindControl(L"behind"));
  ASSERT_NE(front->ExistingTextEdit(), nullptr);
  ASSERT_EQ(behind->ExistingTextEdit(), nullptr);

  const std::wstring text = L"首次使用指纹登录器时，first use!\nsecond line";
  std::vector<std::pair<long, long>> selections = {{0, -1}, {3, 9}, {2, 2}, {-1, 0}};
  for (auto [from, to] : selections) {
    SCOPED_TRACE(::testing::Message() << "selection " << from << ", " << to);
    // Each format and its data, as text.
    std::vector<std::string> copied[2];
    for (CRichEditUI* rich : {front, behind}) {
      QApplication::clipboard()->setText(QStringLiteral("before"));
      rich->SetText(text);
      rich->SetSel(from, to);
      rich->Copy();
      const QMimeData* data = QApplication::clipboard()->mimeData();
      for (const QString& format : data->formats())
        copied[rich == behind].push_back(format.toStdString() + ": " +
                                         data->data(format).toHex().toStdString());
    }
    EXPECT_EQ(behind->GetTextLength(), front->GetTextLength());
    EXPECT_EQ(behind->GetSelText(), front->GetSelText());
    EXPECT_EQ(copied[1], copied[0]);
    EXPECT_EQ(copied[1].size() > 1, from != to && from >= 0);  // all formats, or left alone
  }
  EXPECT_EQ(behind->ExistingTextEdit(), nullptr);

  behind->SetText(text);
  behind->SetSel(3, 9);
  ASSERT_TRUE(static_cast<CTabLayoutUI*>(pages->Manager().FindControl(L"tab"))->SelectItem(1));
  testing::ProcessEvents();
  ASSERT_NE(behind->ExistingTextEdit(), nullptr);
  EXPECT_TRUE(behind->ExistingTextEdit()->isVisible());
  EXPECT_EQ(behind->ExistingTextEdit()->toPlainText().toStdWString(), text);
  EXPECT_EQ(behind->GetSelText(), text.substr(3, 6));
}

TEST_F(InputTest, FocusedButtonClicksOnSpaceAndOnAnUnconsumedEnter) {
  Find(L"btn")->SetFocus();
  window->notes.clear();
  Press(VK_SPACE, L" ");
  Press(VK_RETURN);
  EXPECT_EQ(window->notes, (std::vector<std::wstring>{L"click:btn", L"click:btn"}));

  window->notes.clear();
  window->onMessage = [](UINT msg, WPARAM, LPARAM, bool& handled) -> LRESULT {
    handled = msg == WM_KEYDOWN;
    return 0;
  };
  Press(VK_RETURN);
  EXPECT_TRUE(window->notes.empty());
}

TEST_F(InputTest, TabWalksTheFocusableControls) {
  Find(L"edit")->SetFocus();
  std::vector<std::wstring> order;
  for (int i = 0; i < 6; ++i) {
    Press(VK_TAB);
    order.push_back(window->Manager().GetFocus()->GetName());
  }
  EXPECT_EQ(order, (std::vector<std::wstring>{L"rich", L"btn", L"o1", L"o2", L"cb", L"edit"}));
}

TEST_F(InputTest, ClicksSendFocusClickAndSelectionNotifications) {
  auto* o1 = static_cast<COptionUI*>(Find(L"o1"));
  auto* o2 = static_cast<COptionUI*>(Find(L"o2"));
  auto* cb = static_cast<CCheckBoxUI*>(Find(L"cb"));
  window->notes.clear();
  testing::Click(o2);
  testing::Click(o2);
  testing::Click(cb);
  testing::Click(cb);
  EXPECT_EQ(window->notes,
            (std::vector<std::wstring>{L"setfocus:o2", L"click:o2", L"selectchanged:o2",
                                       L"click:o2", L"killfocus:o2", L"setfocus:cb", L"click:cb",
                                       L"selectchanged:cb", L"click:cb", L"selectchanged:cb"}));
  EXPECT_FALSE(o1->IsSelected());
  EXPECT_TRUE(o2->IsSelected());
  EXPECT_FALSE(cb->GetCheck());

  window->notes.clear();
  o1->Selected(true, false);
  cb->SetCheck(true, false);
  EXPECT_TRUE(window->notes.empty());
  EXPECT_FALSE(o2->IsSelected());
  o1->Selected(true);  // already selected: nothing to report
  o2->Selected(true);
  EXPECT_EQ(window->notes, (std::vector<std::wstring>{L"selectchanged:o2"}));
}

TEST_F(InputTest, ListRowsSendItemClickUnlessTheyIgnoreTheMouse) {
  auto* list = static_cast<CListUI*>(Find(L"list"));
  window->notes.clear();
  testing::Click(Find(L"row1"));
  testing::Click(Find(L"sep"));
  testing::Click(Find(L"row2"));
  std::vector<std::wstring> itemClicks;
  for (const auto& note : window->notes) {
    if (note.starts_with(L"itemclick")) itemClicks.push_back(note);
  }
  EXPECT_EQ(itemClicks, (std::vector<std::wstring>{L"itemclick:row1", L"itemclick:row2"}));
  EXPECT_EQ(list->GetCurSel(), 2);
}

TEST_F(InputTest, RightButtonOverRichEditNotifies) {
  window->notes.clear();
  testing::RightClick(Find(L"rich"));
  testing::RightClick(Find(L"btn"));
  EXPECT_EQ(window->notes, (std::vector<std::wstring>{L"rbtn_richedit:rich"}));
}

}  // namespace
}  // namespace toolkit
