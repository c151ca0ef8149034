// The authentication window in password mode and its ways out: what each PIN gets,
// in both languages, the modal results, Escape ending the program from the PIN field,
// and the switch to fingerprint mode and back.
#include <gtest/gtest.h>

#include "LogonFixture.h"
#include "common/Dev/DevErrorText.h"
#include "platform/base/Language.h"
#include "platform/toolkit/WindowHost.h"

namespace logontest {
namespace {

// Each test hands a callback to the modal window; while the window is up, the callback types,
// presses keys and reads controls, and the test compares the outcome once the modal call has
// returned. Values needed afterwards are therefore copied into locals inside the callback. The
// session and the client work on the same key, so a test can spend PIN tries or pull the key out
// through the client and then see what the window makes of it. Ways of ending the window are told
// apart by the modal result, by the fixture's list of program endings and by whether the session
// is still connected.
TEST(LogonEntry, NullSessionReturnsFalseAndShowsNothing) {
  int shown = 0;
  // A window shown by mistake would be closed at once and counted, so it fails the check below
  // instead of holding up the run.
  apptest::ModalScript script([&](WindowImplBase& w) {
    ++shown;
    w.Close(IDOK);
  });
  EXPECT_FALSE(RunLogonWin(nullptr, nullptr));
  EXPECT_EQ(shown, 0);
}

class LogonWindow : public LogonFixture {};

TEST_F(LogonWindow, RunLogonWinIsTrueOnlyForAVerifiedPin) {
  apptest::ModalScript script([](WindowImplBase& w) {
    auto& logon = static_cast<CLogonWin&>(w);
    EXPECT_EQ(w.GetWindowClassName(), L"DUILogon");
    drive::TypeText(logon, L"740352");
    // The script never closes the window itself, so a true result can only come from the window
    // ending on the verified PIN.
    drive::PressKey(logon, VK_RETURN);
    drive::ProcessEvents();
  });
  EXPECT_TRUE(RunLogonWin(nullptr, session.get()));
  // The connection the window opened stays open for the caller.
  EXPECT_TRUE(session->IsConnected());

  // The session is still connected from the first run, so the false result here shows that the
  // answer follows the PIN check and not the connection.
  apptest::ModalScript refuse(
      [](WindowImplBase& w) { drive::Click(Find(static_cast<CLogonWin&>(w), L"closebtn")); });
  EXPECT_FALSE(RunLogonWin(nullptr, session.get()));
}

TEST_F(LogonWindow, OpensInPasswordModeWithTheFieldFocused) {
  for (bool english : {true, false}) {
    apptest::LanguageScope language(english);
    // Without this count the test would pass with no window at all, since the other checks sit
    // inside the script.
    int shown = 0;
    apptest::ModalScript script([&](WindowImplBase& window) {
      ++shown;
      auto& w = static_cast<CLogonWin&>(window);
      EXPECT_EQ(w.GetWindowTitle(), english ? L"Authentication" : L"身份验证");
      CEditUI* pin = PinField(w);
      // A failed ASSERT returns from this lambda only: the lines that use the pointer are skipped,
      // but the loop around it goes on.
      ASSERT_NE(pin, nullptr);
      EXPECT_TRUE(pin->GetOwnVisible());
      EXPECT_TRUE(pin->IsFocused());
      EXPECT_TRUE(pin->IsPasswordMode());
      // The limit counts characters, not bytes, so a short PIN of wide characters can still be too
      // long for the key.
      EXPECT_EQ(pin->GetMaxChar(), 16u);
      EXPECT_EQ(pin->GetToolTip(), english ? L"Please enter your password" : L"请输入您的密码");
      EXPECT_EQ(Prompt(w)->GetText(),
                english ? L"Please enter your password:" : L"请输入您的密码:");
      EXPECT_TRUE(Prompt(w)->GetOwnVisible());
      EXPECT_EQ(Find(w, L"fpLogonBtn")->GetText(), english ? L"Verify" : L"验 证");
      EXPECT_FALSE(Notice(w)->GetOwnVisible());
      EXPECT_FALSE(InFingerprintMode(w));
      EXPECT_FALSE(Find(w, L"logonMsgText")->GetOwnVisible());
      EXPECT_FALSE(Find(w, L"pinLogonMyBtn")->GetOwnVisible());
      EXPECT_FALSE(w.IsMatchWorkerActive());
      w.Close(IDCANCEL);
    });
    EXPECT_FALSE(RunLogonWin(nullptr, session.get()));
    EXPECT_EQ(shown, 1);
  }
}

// What the notice label says after a PIN is entered, per case and language.
struct PinCase {
  const char* what;
  std::function<void(LogonFixture&)> prepare;  // before the window opens
  std::wstring typed;                          // empty: `set` fills the field
  // Goes into the field by SetText, without key presses. When this and `typed` are both empty,
  // nothing is entered, which is the empty-PIN case.
  std::wstring set;
  std::wstring english;
  std::wstring chinese;
  // True when the entry must still stand in the field after the notice; false demands an empty
  // field that has the focus again.
  bool keepsText;
};

// Looks the code up in the wanted language whatever language the caller has set; the scope object
// lasts for this one call.
std::wstring DevText(ULONG code, bool english) {
  apptest::LanguageScope language(english);
  return GetDevErrorText(code);
}

class LogonPin : public LogonFixture,
                 public ::testing::WithParamInterface<std::tuple<PinCase, bool>> {};

// Runs one row in one language: preparation, entry, a click on the verify button, then a
// comparison of what the window left behind.
TEST_P(LogonPin, NoticeAndField) {
  const auto& [c, english] = GetParam();
  apptest::LanguageScope language(english);
  // Works on the key through the client before the window exists, so the window meets tries that
  // are already spent.
  if (c.prepare) c.prepare(*this);
  std::wstring notice, field;
  bool noticeShown = false, fieldFocused = false;
  const UINT result = RunWindow([&](CLogonWin& w) {
    if (!c.typed.empty()) drive::TypeText(w, c.typed);
    if (!c.set.empty()) PinField(w)->SetText(c.set);
    drive::Click(Find(w, L"fpLogonBtn"));
    drive::ProcessEvents();
    notice = Notice(w)->GetText();
    noticeShown = Notice(w)->GetOwnVisible();
    field = PinField(w)->GetText();
    fieldFocused = PinField(w)->IsFocused();
  });
  // A refused PIN must leave the window up, so the result is the marker for a window its script
  // left open and not one of the window's own.
  EXPECT_EQ(result, kStillOpen) << c.what;
  EXPECT_TRUE(noticeShown) << c.what;
  const std::wstring& expected = english ? c.english : c.chinese;
  EXPECT_EQ(notice, expected) << c.what;
  // Kept text is compared with whichever of the two sources filled the field; otherwise the field
  // must be empty.
  EXPECT_EQ(field, c.keepsText ? (c.typed.empty() ? c.set : c.typed) : L"") << c.what;
  if (!c.keepsText) {
    EXPECT_TRUE(fieldFocused) << c.what;
  }
  EXPECT_TRUE(endings.empty());
}

// Five characters get the length text, while six reach the key and get a count. The key starts
// with ten tries, so one wrong PIN leaves 9. In the locked case even the PIN that would otherwise
// verify is answered with the lock text.
const PinCase kPinCases[] = {
    {"five characters", nullptr, L"12345", L"", L"Pwd not in require, pls re-enter!",
     L"密码不符要求，请重新输入！", false},
    {"empty", nullptr, L"", L"", L"Pwd not in require, pls re-enter!",
     L"密码不符要求，请重新输入！", false},
    {"wrong PIN", nullptr, L"000000", L"", L"Incorrect,9 chances to retry!",
     L"密码不正确，还有9次重试机会！", true},
    {"wrong PIN with three tries left",
     [](LogonFixture& f) {
       uint32_t left = 0;
       // Six wrong PINs take ten tries down to 4; the window's own wrong PIN is the seventh and
       // leaves the 3 named in the notice.
       for (int i = 0; i < 6; ++i) f.client.verifyPin(f.serial, "999999", left);
       ASSERT_EQ(left, 4u);
     },
     L"000000", L"", L"Incorrect,3 chances to retry!", L"密码不正确，还有3次重试机会！", true},
    {"locked PIN",
     [](LogonFixture& f) {
       // Starts above zero so that the loop is entered; it ends as soon as the key reports no
       // tries left, at the latest after ten calls.
       uint32_t left = 1;
       for (int i = 0; i < 10 && left > 0; ++i) f.client.verifyPin(f.serial, "999999", left);
       ASSERT_EQ(left, 0u);
     },
     L"740352", L"", L"Pwd been locked cause errors", L"错误次数太多，密码已经被锁定！", true},
};

INSTANTIATE_TEST_SUITE_P(Cases, LogonPin,
                         ::testing::Combine(::testing::ValuesIn(kPinCases), ::testing::Bool()),
                         [](const auto& info) {
                           // Each case runs twice, and test names must be unique within a suite,
                           // so the language is added to the name.
                           return apptest::CaseName(std::get<0>(info.param).what) +
                                  (std::get<1>(info.param) ? "_en" : "_zh");
                         });

// The two texts that carry a device result's text.
TEST_F(LogonWindow, DeviceFailuresCarryTheCodesText) {
  for (bool english : {true, false}) {
    apptest::LanguageScope language(english);
    // A PIN the key's interface cannot carry (over 32 UTF-8 bytes) is refused by the
    // session with its own code.
    std::wstring notice;
    RunWindow([&](CLogonWin& w) {
      // Eleven characters of three UTF-8 bytes each make 33 bytes, one over the limit, yet they
      // stay within the field's 16 characters.
      PinField(w)->SetText(L"密密密密密密密密密密密");
      drive::Click(Find(w, L"fpLogonBtn"));
      notice = Notice(w)->GetText();
    });
    EXPECT_EQ(notice, (english ? L"PIN verification failed：" : L"验证PIN码失败：") +
                          DevText(SAR_PIN_LEN_RANGE, english));
  }

  // The connection is dropped before the key goes, so the next window has to connect anew and
  // fails there, before any PIN is checked.
  session->Disconnect();
  ASSERT_EQ(client.unplug(serial), SAR_OK);
  for (bool english : {true, false}) {
    apptest::LanguageScope language(english);
    std::wstring notice;
    RunWindow([&](CLogonWin& w) {
      drive::TypeText(w, L"740352");
      drive::PressKey(w, VK_RETURN);
      notice = Notice(w)->GetText();
      EXPECT_FALSE(session->IsConnected());
    });
    // This text closes with an exclamation mark after the code's text; the PIN verification text
    // above has none.
    EXPECT_EQ(notice, (english ? L"Connect to device：" : L"连接到设备失败：") +
                          DevText(FPDEV_NO_DEVICE, english) + L"！");
  }
}

// The ends of the window and their modal results.
struct EndCase {
  const char* what;
  bool fingerprintMode;
  std::function<void(CLogonWin&)> end;
  UINT result;
  // True when the end must also record one program ending with code 0 and drop the connection;
  // false demands no ending and a session still connected.
  bool endsProgram;
};

class LogonEnds : public LogonFixture, public ::testing::WithParamInterface<EndCase> {};

TEST_P(LogonEnds, ResultAndWorkerStopped) {
  const EndCase& c = GetParam();
  // Connected beforehand, so that the check on the session afterwards can tell an end that
  // disconnects from one that does not.
  ASSERT_EQ(session->Connect(), SAR_OK);
  // Starts as true so that a script which stops early, before reading the real state, fails the
  // check.
  bool workerAtEnd = true;
  CLogonWin* window = nullptr;
  const UINT result = RunWindow([&](CLogonWin& w) {
    window = &w;
    if (c.fingerprintMode) {
      ChordF(w);
      ASSERT_TRUE(w.IsMatchWorkerActive());
    }
    c.end(w);
    // The close may take effect only after further UI work, so it is awaited before the worker's
    // state is read.
    ASSERT_TRUE(apptest::SettleUntil([&] { return w.IsClosed(); })) << c.what;
    workerAtEnd = w.IsMatchWorkerActive();
  });
  EXPECT_EQ(result, c.result) << c.what;
  EXPECT_FALSE(workerAtEnd) << c.what;
  if (c.endsProgram) {
    EXPECT_EQ(endings, std::vector<int>{0});
    // The key is left without a connection.
    EXPECT_FALSE(session->IsConnected());
  } else {
    EXPECT_TRUE(endings.empty()) << c.what;
    EXPECT_TRUE(session->IsConnected()) << c.what;
  }
}

void PressEscape(CLogonWin& w) {
  drive::PressKey(w, VK_ESCAPE);
}
void ClickClose(CLogonWin& w) {
  drive::Click(Find(w, L"closebtn"));
}
// Closes the host underneath the window, as the system would, so no control of the window is
// involved and the modal result is 0 instead of IDCANCEL.
void CloseFromOutside(CLogonWin& w) {
  w.GetHost()->close();
}

// Escape ends the program only in password mode with the focus in the PIN field; in fingerprint
// mode, or with the focus on the button, the same key merely cancels.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogonEnds,
    ::testing::Values(
        EndCase{"Escape in the PIN field", false, PressEscape, IDCANCEL, true},
        EndCase{"Escape in fingerprint mode", true, PressEscape, IDCANCEL, false},
        EndCase{"Escape with the focus off the field", false,
                [](CLogonWin& w) {
                  Find(w, L"fpLogonBtn")->SetFocus();
                  PressEscape(w);
                },
                IDCANCEL, false},
        EndCase{"close button", false, ClickClose, IDCANCEL, false},
        EndCase{"close button in fingerprint mode", true, ClickClose, IDCANCEL, false},
        EndCase{"system close", false, CloseFromOutside, 0, false},
        EndCase{"system close in fingerprint mode", true, CloseFromOutside, 0, false}),
    [](const auto& info) { return apptest::CaseName(info.param.what); });

TEST_F(LogonWindow, ChordSwitchesModesAndWaitsForTheWorker) {
  ASSERT_EQ(session->Connect(), SAR_OK);
  for (bool english : {true, false}) {
    apptest::LanguageScope language(english);
    RunWindow([&](CLogonWin& w) {
      CControlUI* modeBtn = Find(w, L"pinLogonMyBtn");
      CControlUI* msgText = Find(w, L"logonMsgText");
      // Two characters typed before the switch show later that the field keeps its text through
      // fingerprint mode.
      drive::TypeText(w, L"12");
      ChordF(w);
      EXPECT_TRUE(InFingerprintMode(w));
      EXPECT_TRUE(w.IsMatchWorkerActive());
      EXPECT_FALSE(PinField(w)->GetOwnVisible());
      EXPECT_FALSE(Prompt(w)->GetOwnVisible());
      EXPECT_FALSE(Find(w, L"fpLogonBtn")->GetOwnVisible());
      EXPECT_TRUE(msgText->GetOwnVisible());
      EXPECT_EQ(msgText->GetText(),
                english ? L"Please verify your fingerprint!" : L"请验证您的指纹！");
      EXPECT_EQ(msgText->GetTextColor(), CLogonWin::kPromptColor);
      EXPECT_TRUE(modeBtn->GetOwnVisible());
      EXPECT_EQ(modeBtn->GetText(), english ? L"Login with password" : L"使用密码登录");
      // The button moves with the mode: 210 in fingerprint mode, 200 once back in password mode.
      EXPECT_EQ(modeBtn->GetFixedXY().cy, 210);

      // Back by the chord: the worker has ended when the switch returns.
      ChordF(w);
      // Checked with no settling in between: the switch itself has to wait for the worker.
      EXPECT_FALSE(w.IsMatchWorkerActive());
      EXPECT_FALSE(InFingerprintMode(w));
      EXPECT_TRUE(PinField(w)->GetOwnVisible());
      EXPECT_TRUE(PinField(w)->IsFocused());
      // The chord's letter is not typed into the field that just got the focus.
      EXPECT_EQ(PinField(w)->GetText(), L"12");
      EXPECT_FALSE(msgText->GetOwnVisible());
      // The button stays visible from here on, although a freshly opened window hides it until the
      // first switch.
      EXPECT_TRUE(modeBtn->GetOwnVisible());
      EXPECT_EQ(modeBtn->GetText(), english ? L"Login with fingerprint" : L"使用指纹登录");
      EXPECT_EQ(modeBtn->GetFixedXY().cy, 200);

      // The mode button, then Enter in fingerprint mode, switch the same way.
      drive::Click(modeBtn);
      EXPECT_TRUE(InFingerprintMode(w));
      EXPECT_TRUE(w.IsMatchWorkerActive());
      drive::PressKey(w, VK_RETURN);
      EXPECT_FALSE(InFingerprintMode(w));
      EXPECT_FALSE(w.IsMatchWorkerActive());
    });
  }
}

TEST_F(LogonWindow, PinFieldKeepsTypedCapitalsAndGivesUpOnlyHeldChords) {
  RunWindow([&](CLogonWin& w) {
    ASSERT_TRUE(PinField(w)->IsFocused());
    // Ctrl used in the field earlier, then capitals with Shift: typed, never a chord.
    drive::PressKey(w, VK_CONTROL, L"", true, false);
    // The text is the control character that goes with Ctrl+A; it must not show up in the field.
    drive::PressKey(w, 'A', L"\x01", true, false);
    // Ctrl is no longer held here. Ctrl, Shift and F have all been pressed by the next line, but
    // not together, so the letter counts as typing.
    drive::PressKey(w, VK_SHIFT, L"", false, true);
    drive::PressKey(w, 'F', L"F", false, true);
    drive::PressKey(w, 'N', L"N", false, true);
    drive::TypeText(w, L"ab1");
    EXPECT_EQ(PinField(w)->GetText(), L"FNab1");
    EXPECT_FALSE(InFingerprintMode(w));
    // Ctrl+Shift+N held: harmless, and nothing typed.
    drive::PressKey(w, VK_CONTROL, L"", true, false);
    drive::PressKey(w, VK_SHIFT, L"", true, true);
    // The press carries the letter as text, so the unchanged field below proves that the chord
    // swallowed it.
    drive::PressKey(w, 'N', L"N", true, true);
    EXPECT_TRUE(PinField(w)->IsFocused());
    EXPECT_FALSE(InFingerprintMode(w));
    EXPECT_EQ(PinField(w)->GetText(), L"FNab1");
    // Ctrl+Shift+F held, from the field: fingerprint mode, then back by the same chord.
    ChordF(w);
    EXPECT_TRUE(InFingerprintMode(w));
    EXPECT_TRUE(w.IsMatchWorkerActive());
    ChordF(w);
    EXPECT_FALSE(InFingerprintMode(w));
    EXPECT_TRUE(PinField(w)->IsFocused());
    EXPECT_EQ(PinField(w)->GetText(), L"FNab1");
  });
}

TEST_F(LogonWindow, ChordNFocusesThePinFieldAndFunctionKeysDisarm) {
  RunWindow([&](CLogonWin& w) {
    // The focus is moved off the field first; otherwise a chord that did nothing would look the
    // same as one that worked.
    Find(w, L"fpLogonBtn")->SetFocus();
    drive::PressKey(w, VK_CONTROL, L"", true, false);
    drive::PressKey(w, VK_SHIFT, L"", true, true);
    // A function key between the modifiers and the letter breaks the chord: the N that follows
    // does nothing, even though it arrives with both modifiers held. Pressing the modifiers again
    // arms it anew.
    drive::PressKey(w, VK_F5);
    drive::PressKey(w, 'N', L"N", true, true);
    EXPECT_FALSE(PinField(w)->IsFocused());
    drive::PressKey(w, VK_CONTROL, L"", true, false);
    drive::PressKey(w, VK_SHIFT, L"", true, true);
    drive::PressKey(w, 'N', L"N", true, true);
    EXPECT_TRUE(PinField(w)->IsFocused());
    EXPECT_EQ(PinField(w)->GetText(), L"");
  });
}

}  // namespace
}  // namespace logontest
