// The message box: its results in both forms, and what each form shows.
#include <gtest/gtest.h>

#include <Qt>

#include "MorvaneToolForWBF/ui/MsgWin.h"
#include "tests/app/AppTestSupport.h"

namespace {

using namespace toolkit;
namespace drive = toolkit::testing;
using apptest::ModalScript;

using apptest::kCtrl;
using apptest::kShift;
using apptest::kStillOpen;

enum class Form { Info, Question };

// Opens the box of `form` through its public entry point; `act` answers it.
UINT RunBox(Form form, const std::function<void(CMyBaseWin&)>& act) {
  CMsgWin::KeyChord().Reset();
  ModalScript script([&](WindowImplBase& w) {
    act(static_cast<CMyBaseWin&>(w));
    drive::ProcessEvents();
    if (!w.IsClosed()) w.Close(kStillOpen);
  });
  return form == Form::Info ? ShowInfoBox(nullptr, L"Info", L"message")
                            : ShowQuestionBox(nullptr, L"question?");
}

void Keys(CMyBaseWin& w, std::initializer_list<WPARAM> keys) {
  for (WPARAM key : keys) {
    const wchar_t typed[2] = {key >= 'A' && key <= 'Z' ? wchar_t(key - 'A' + 'a') : L'\0', 0};
    drive::PressKey(w, key, typed);
  }
}

CControlUI* Find(CMyBaseWin& w, const wchar_t* name) {
  return w.PaintManager().FindControl(name);
}

struct ResultCase {
  const char* action;
  std::function<void(CMyBaseWin&)> act;
  UINT info;      // result of the information box; 0 when the action does not apply
  UINT question;  // result of the question box
};

class MsgWinResults : public ::testing::TestWithParam<ResultCase> {};

TEST_P(MsgWinResults, InBothForms) {
  const ResultCase& c = GetParam();
  if (c.info != 0) {
    EXPECT_EQ(RunBox(Form::Info, c.act), c.info) << c.action;
  }
  EXPECT_EQ(RunBox(Form::Question, c.act), c.question) << c.action;
}

INSTANTIATE_TEST_SUITE_P(
    Actions, MsgWinResults,
    ::testing::Values(
        ResultCase{"click confirm", [](CMyBaseWin& w) { drive::Click(Find(w, L"confirmBtn")); },
                   IDOK, IDYES},
        ResultCase{"Enter without focus", [](CMyBaseWin& w) { Keys(w, {VK_RETURN}); }, IDOK, IDYES},
        ResultCase{"Enter with Cancel focused",
                   [](CMyBaseWin& w) {
                     Find(w, L"cancelBtn")->SetFocus();
                     Keys(w, {VK_RETURN});
                   },
                   0, IDYES},
        ResultCase{"Ctrl+Shift+Y",
                   [](CMyBaseWin& w) {
                     Keys(w, {kCtrl, kShift, 'Y'});
                   },
                   IDOK, IDYES},
        ResultCase{"Shift, a letter, Ctrl, then Y",
                   [](CMyBaseWin& w) {
                     Keys(w, {kShift, 'A', kCtrl, 'Y'});
                   },
                   IDOK, IDYES},
        ResultCase{"click cancel", [](CMyBaseWin& w) { drive::Click(Find(w, L"cancelBtn")); }, 0,
                   IDNO},
        ResultCase{"Escape", [](CMyBaseWin& w) { Keys(w, {VK_ESCAPE}); }, IDNO, IDNO},
        ResultCase{"Ctrl+Shift+N",
                   [](CMyBaseWin& w) {
                     Keys(w, {kCtrl, kShift, 'N'});
                   },
                   IDNO, IDNO},
        ResultCase{"close button", [](CMyBaseWin& w) { drive::Click(Find(w, L"closebtn")); },
                   IDCANCEL, IDCANCEL},
        ResultCase{"an F key disarms",
                   [](CMyBaseWin& w) {
                     Keys(w, {kCtrl, kShift, VK_F5, 'Y'});
                   },
                   kStillOpen, kStillOpen},
        ResultCase{"another key consumes the chord",
                   [](CMyBaseWin& w) {
                     Keys(w, {kCtrl, kShift, 'Q', 'Y'});
                   },
                   kStillOpen, kStillOpen},
        ResultCase{"a shifted digit consumes the chord",
                   [](CMyBaseWin& w) {
                     // Ctrl+Shift+1 arrives as "!", a key of no letter or digit.
                     Keys(w, {kCtrl, kShift});
                     drive::PressQtKey(w, Qt::Key_Exclam, L"!", true, true);
                     Keys(w, {'Y'});
                   },
                   kStillOpen, kStillOpen},
        ResultCase{"a keypad operator consumes the chord",
                   [](CMyBaseWin& w) {
                     Keys(w, {kCtrl, kShift});
                     drive::PressQtKey(w, Qt::Key_Plus, L"+", false, false, true);
                     Keys(w, {'Y'});
                   },
                   kStillOpen, kStillOpen},
        ResultCase{"caps lock consumes the chord",
                   [](CMyBaseWin& w) {
                     Keys(w, {kCtrl, kShift});
                     drive::PressQtKey(w, Qt::Key_CapsLock);
                     Keys(w, {'N'});
                   },
                   kStillOpen, kStillOpen},
        ResultCase{"a click elsewhere does nothing",
                   [](CMyBaseWin& w) { drive::Click(Find(w, L"msgText")); }, kStillOpen,
                   kStillOpen}),
    [](const auto& info) { return apptest::CaseName(info.param.action); });

struct Look {
  bool english;
  Form form;
  SIZE window;
  SIZE messageArea;
  int confirmX, buttonY;
  const wchar_t* confirmText;
  const wchar_t* icon;
};

class MsgWinLook : public ::testing::TestWithParam<Look> {};

TEST_P(MsgWinLook, MatchesItsFormAndLanguage) {
  const Look& l = GetParam();
  apptest::LanguageScope language(l.english);
  RunBox(l.form, [&](CMyBaseWin& w) {
    EXPECT_EQ(w.GetWindowClassName(), L"DUIMsg");
    EXPECT_EQ(w.PaintManager().GetClientSize(), l.window);
    CControlUI* text = Find(w, L"msgText");
    EXPECT_EQ((SIZE{text->GetFixedWidth(), text->GetFixedHeight()}), l.messageArea);
    CControlUI* confirm = Find(w, L"confirmBtn");
    EXPECT_EQ(confirm->GetFixedXY(), (SIZE{l.confirmX, l.buttonY}));
    EXPECT_EQ(confirm->GetFixedWidth(), 80);
    EXPECT_EQ(confirm->GetText(), l.confirmText);
    EXPECT_EQ(Find(w, L"msgIcon")->GetBkImage(), l.icon);
    CControlUI* cancel = Find(w, L"cancelBtn");
    EXPECT_EQ(cancel->GetFixedXY(), (SIZE{300, l.buttonY}));
    if (l.form == Form::Question) {
      EXPECT_TRUE(cancel->IsVisible());
      EXPECT_EQ(cancel->GetText(), l.english ? L"Cancel" : L"否");
      EXPECT_EQ(text->GetTextColor(), CMsgWin::kAlertTextColor);
      EXPECT_EQ(text->GetText(), L"question?");
      EXPECT_EQ(Find(w, L"caption")->GetText(), l.english ? L"Ask" : L"提问");
      EXPECT_EQ(w.GetWindowTitle(), L"MsgQuestion");
    } else {
      EXPECT_FALSE(cancel->IsVisible());
      EXPECT_EQ(text->GetTextColor(), 0xFF7D5850u);
      EXPECT_EQ(Find(w, L"caption")->GetText(), L"Info");
      EXPECT_EQ(w.GetWindowTitle(), L"MsgInfo");
    }
  });
}

INSTANTIATE_TEST_SUITE_P(
    FormsAndLanguages, MsgWinLook,
    ::testing::Values(
        Look{false, Form::Info, {400, 200}, {300, 80}, 300, 110, L"确定", L"info.png"},
        Look{false, Form::Question, {400, 200}, {300, 80}, 200, 110, L"是", L"ask.png"},
        Look{true, Form::Info, {400, 280}, {300, 180}, 300, 165, L"Confirm", L"info.png"},
        Look{true, Form::Question, {400, 280}, {300, 180}, 200, 165, L"Confirm", L"ask.png"}),
    [](const auto& info) {
      return std::string(info.param.english ? "English" : "Chinese") +
             (info.param.form == Form::Info ? "Info" : "Question");
    });

TEST(MsgWin, BothIconBitsShowTheQuestionIcon) {
  CMsgWin box(L"c", L"m");
  box.SetStyle(CMsgWin::MSG_ICON_INFO | CMsgWin::MSG_ICON_ASK);
  ModalScript script([](WindowImplBase& w) {
    EXPECT_EQ(Find(static_cast<CMyBaseWin&>(w), L"msgIcon")->GetBkImage(), L"ask.png");
    w.Close(IDOK);
  });
  box.Create(nullptr, L"MsgInfo", 0x10CF0000, 0x100);
  EXPECT_EQ(box.ShowModal(), IDOK);
}

TEST(MsgWin, ParentIsDisabledWhileTheBoxIsOpen) {
  apptest::TestDialog parent(L"UITestBase");
  apptest::OpenModeless(parent);
  bool parentEnabledDuringRun = true;
  ModalScript script([&](WindowImplBase& w) {
    parentEnabledDuringRun = parent.IsWindowEnabled();
    w.Close(IDOK);
  });
  EXPECT_EQ(ShowInfoBox(parent.GetHWND(), L"Info", L"m"), IDOK);
  EXPECT_FALSE(parentEnabledDuringRun);
  EXPECT_TRUE(parent.IsWindowEnabled());
  apptest::CloseAndSettle(parent);
}

}  // namespace
