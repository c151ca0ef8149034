// The authentication window in fingerprint mode against the software key: matches by
// bound, unbound and unknown fingers, the texts of failed matches in both languages,
// the lock after five, and the removal of the key.
#include <gtest/gtest.h>

#include <cwctype>

#include "LogonFixture.h"
#include "platform/base/Utf8.h"
#include "platform/system/DeviceNotify.h"

namespace logontest {
namespace {

constexpr DWORD kRed = CLogonWin::kErrorColor;

class LogonMatch : public LogonFixture {
 protected:
  void SetUp() override {
    LogonFixture::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // Connect could run on a session that was never created.
    if (HasFatalFailure()) return;
    ASSERT_EQ(session->Connect(), SAR_OK);
  }

  // Switches to fingerprint mode, runs `act`, and reports the modal result.
  UINT RunMatching(const std::function<void(CLogonWin&)>& act) {
    // The result is the code the window closed itself with, or kStillOpen when it was still open
    // after the action and RunWindow had to close it.
    return RunWindow([&](CLogonWin& w) {
      ChordF(w);
      // A failed ASSERT leaves only this lambda: `act` is skipped and RunWindow still closes the
      // window, so the modal loop cannot hang.
      ASSERT_TRUE(w.IsMatchWorkerActive());
      act(w);
    });
  }
};

TEST_F(LogonMatch, BoundFingerEndsWithOne) {
  // FP_ATTR_CRYPTO is what makes a fingerprint bound in these tests; an attribute of 0 stores an
  // unbound one.
  Enroll(0, "thumb", "thumb", FP_ATTR_CRYPTO);
  bool closed = false;
  const UINT result = RunMatching([&](CLogonWin& w) {
    Touch("thumb");
    closed = apptest::SettleUntil([&] { return w.IsClosed(); }, std::chrono::seconds(5));
  });
  EXPECT_TRUE(closed);
  EXPECT_EQ(result, IDOK);
}

// A failed match and what the message text says afterwards.
struct FailCase {
  const char* what;
  // May be empty, which leaves the key without fingerprints; the test checks for that before
  // calling it.
  std::function<void(LogonMatch&)> store;  // the key's fingerprints
  std::wstring english;
  std::wstring chinese;
};

// The bool selects the language: true for English, false for Chinese.
class LogonMatchFailure : public LogonMatch,
                          public ::testing::WithParamInterface<std::tuple<FailCase, bool>> {};

TEST_P(LogonMatchFailure, TextStaysOpen) {
  const auto& [c, english] = GetParam();
  apptest::LanguageScope language(english);
  if (c.store) c.store(*this);
  bool shown = false;
  DWORD color = 0;
  const UINT result = RunMatching([&](CLogonWin& w) {
    Touch("stranger");
    shown = MessageBecomes(w, english ? c.english : c.chinese);
    // Read inside the action because the window, and its controls with it, is gone once RunWindow
    // returns.
    color = Find(w, L"logonMsgText")->GetTextColor();
    EXPECT_FALSE(w.IsClosed());
  });
  EXPECT_TRUE(shown) << c.what;
  EXPECT_EQ(color, kRed) << c.what;
  EXPECT_EQ(result, kStillOpen) << c.what;
}

// The same unknown finger is used for each case, so the text depends only on what the key stores.
// The last case holds an unbound and a bound fingerprint together: one bound fingerprint is enough
// to get the plain mismatch text.
const FailCase kFailCases[] = {
    {"no fingerprints stored", nullptr, L"No fingerprints found, please register!",
     L"未找到指纹，请注册！"},
    {"only unbound fingerprints", [](LogonMatch& f) { f.Enroll(0, "index", "index", 0); },
     L"No valid fingerprint was found for encryption and decryption, please bind!",
     L"未找到有效指纹用于加解密，请绑定！"},
    {"a bound fingerprint stored",
     [](LogonMatch& f) {
       f.Enroll(0, "index", "index", 0);
       f.Enroll(1, "thumb", "thumb", FP_ATTR_CRYPTO);
     },
     L"Fingerprints do not match!", L"指纹不匹配！"},
};

// Three cases times two languages give six tests. The suffix is needed because both languages
// share the case's name and test names must be unique.
INSTANTIATE_TEST_SUITE_P(Cases, LogonMatchFailure,
                         ::testing::Combine(::testing::ValuesIn(kFailCases), ::testing::Bool()),
                         [](const auto& info) {
                           return apptest::CaseName(std::get<0>(info.param).what) +
                                  (std::get<1>(info.param) ? "_en" : "_zh");
                         });

// No LanguageScope is set here, so the expected texts rely on Chinese being the language in effect
// by default.
TEST_F(LogonMatch, FailureStaysReadableThenThePromptReturns) {
  RunMatching([&](CLogonWin& w) {
    Touch("stranger");
    ASSERT_TRUE(MessageBecomes(w, L"未找到指纹，请注册！"));
    // The key answers "no finger yet" every quarter second meanwhile; the failure stays.
    EXPECT_FALSE(apptest::SettleUntil(
        [&] { return Find(w, L"logonMsgText")->GetText() != L"未找到指纹，请注册！"; },
        std::chrono::milliseconds(1000)));
    // The wait above must run its full second without a change; the prompt then has up to five
    // more seconds to return.
    EXPECT_TRUE(MessageBecomes(w, L"请验证您的指纹！"));
    EXPECT_EQ(Find(w, L"logonMsgText")->GetTextColor(), CLogonWin::kPromptColor);
  });
}

// The finger is recognised here, unlike in the failure table, but its fingerprint is stored with
// attribute 0, so the window stays open and shows a text of its own.
TEST_F(LogonMatch, UnboundFingerAsksForItsPermission) {
  Enroll(0, "index", "index", 0);
  for (bool english : {true, false}) {
    apptest::LanguageScope language(english);
    const UINT result = RunMatching([&](CLogonWin& w) {
      Touch("index");
      EXPECT_TRUE(MessageBecomes(
          w, english ? L"Please check the permissions of the new fingerprint or system "
                       L"fingerprint authorization!"
                     : L"请检查新增指纹或系统指纹授权的权限！"));
      EXPECT_EQ(Find(w, L"logonMsgText")->GetTextColor(), kRed);
    });
    EXPECT_EQ(result, kStillOpen);
  }
}

// Each RunMatching builds a new window, so the knowledge that a bound fingerprint exists must
// outlive the first one. SetUp clears it through ForgetBoundFingerprintForTest, which keeps other
// tests from seeing it.
TEST_F(LogonMatch, BoundFingerprintOnceSeenIsNotAskedAgain) {
  Enroll(0, "thumb", "thumb", FP_ATTR_CRYPTO);
  RunMatching([&](CLogonWin& w) {
    Touch("stranger");
    EXPECT_TRUE(MessageBecomes(w, L"指纹不匹配！"));
  });
  // Unbound now: the window still says the fingers differ, without reading the key.
  {
    const vkey::test::UserLogin owner(client, serial);
    // The key now holds only an unbound fingerprint. If the second window read the key again, it
    // would show the text of the "only unbound fingerprints" case instead of the mismatch.
    ASSERT_EQ(client.fpSetAttr(serial, 0, 0, owner.id()), SAR_OK);
  }
  RunMatching([&](CLogonWin& w) {
    Touch("other");
    EXPECT_TRUE(MessageBecomes(w, L"指纹不匹配！"));
  });
}

TEST_F(LogonMatch, FiveUnknownFingersLockMatching) {
  Enroll(0, "thumb", "thumb", FP_ATTR_CRYPTO);
  // The order matters: the English pass causes the lock, and the Chinese pass relies on finding
  // the same key still locked. Both must therefore stay in one test, since the fixture sets up its
  // key anew for each.
  for (bool english : {true, false}) {
    apptest::LanguageScope language(english);
    const std::wstring locked = english
                                    ? L"Too many errors. Please try again later or use a password!"
                                    : L"错误次数太多，请稍后再试或使用密码！";
    const UINT result = RunMatching([&](CLogonWin& w) {
      CControlUI* msgText = Find(w, L"logonMsgText");
      if (english) {
        for (int i = 0; i < 4; ++i) {
          // Consecutive failures show the same text. Without clearing it, MessageBecomes would
          // succeed at once on the previous failure's message, and the next touch could come
          // before this one was handled.
          msgText->SetText(L"");
          Touch("stranger" + std::to_string(i));
          ASSERT_TRUE(MessageBecomes(w, L"Fingerprints do not match!")) << i;
        }
        // Touches 0 to 3 each get the mismatch text; this fifth one gets the lock text instead.
        Touch("stranger4");
      } else {
        // Already locked: any finger gets the text again; even the bound one.
        Touch("thumb");
      }
      EXPECT_TRUE(MessageBecomes(w, locked));
      EXPECT_EQ(msgText->GetTextColor(), kRed);
      EXPECT_FALSE(w.IsClosed());
    });
    EXPECT_EQ(result, kStillOpen);
  }
}

// Deletion and binding authenticate before they connect: entering fingerprint mode
// connects the session, so the bound finger matches.
TEST_F(LogonMatch, FingerprintModeConnectsTheSession) {
  // Undoes the Connect from SetUp, so that only the window itself can have connected the session.
  ASSERT_EQ(session->Disconnect(), SAR_OK);
  Enroll(0, "thumb", "thumb", FP_ATTR_CRYPTO);
  bool closed = false;
  const UINT result = RunMatching([&](CLogonWin& w) {
    // Checked without waiting: the connection must already exist when the chord has been handled.
    EXPECT_TRUE(session->IsConnected());
    Touch("thumb");
    closed = apptest::SettleUntil([&] { return w.IsClosed(); }, std::chrono::seconds(5));
  });
  EXPECT_TRUE(closed);
  EXPECT_EQ(result, IDOK);
}

// Without a key the connection fails: its text shows in red, and the worker waits
// without connecting on its own.
TEST_F(LogonMatch, WithoutAKeyTheConnectionFailureShowsAndTheWorkerWaits) {
  apptest::LanguageScope english(true);
  ASSERT_EQ(session->Disconnect(), SAR_OK);
  ASSERT_EQ(client.unplug(serial), SAR_OK);
  const UINT result = RunMatching([&](CLogonWin& w) {
    CControlUI* msgText = Find(w, L"logonMsgText");
    // rfind with start position 0 can match only at the beginning, so this tests a prefix;
    // whatever follows the colon is left open.
    EXPECT_EQ(msgText->GetText().rfind(L"Connect to device：", 0), 0u) << msgText->GetText();
    EXPECT_EQ(msgText->GetTextColor(), kRed);
    // Several of the worker's 100 ms waits pass without a match or a connection.
    EXPECT_FALSE(
        apptest::SettleUntil([&] { return w.IsClosed(); }, std::chrono::milliseconds(600)));
    EXPECT_FALSE(session->IsConnected());
    EXPECT_TRUE(w.IsMatchWorkerActive());
  });
  EXPECT_EQ(result, kStillOpen);
}

// A WM_DEVICECHANGE broadcast for a device-interface name.
class Broadcast {
 public:
  Broadcast(DWORD deviceType, const std::wstring& name) {
    const size_t bytes = offsetof(platform::DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) +
                         (name.size() + 1) * sizeof(wchar_t);
    // Rounds up to whole 32-bit words, for example 30 bytes to 8 words, and zero-fills them. The
    // zeros also supply the name's terminator, which the copy below does not write.
    storage_.assign((bytes + 3) / 4, 0);
    auto* b = reinterpret_cast<platform::DEV_BROADCAST_DEVICEINTERFACE_W*>(storage_.data());
    b->dbcc_size = static_cast<DWORD>(bytes);
    b->dbcc_devicetype = deviceType;
    b->dbcc_classguid = platform::kKeyInterfaceClass;
    std::copy(name.begin(), name.end(), b->dbcc_name);
  }
  // Points into storage_, so the Broadcast must outlive every message sent with it.
  LPARAM lParam() const { return reinterpret_cast<LPARAM>(storage_.data()); }

 private:
  std::vector<std::uint32_t> storage_;
};

struct RemovalCase {
  const char* what;
  DWORD event;
  DWORD deviceType;
  bool ownKey;
  bool upperCase;
  bool closes;
};

class LogonRemoval : public LogonMatch, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(LogonRemoval, OnlyTheOwnKeysRemovalCloses) {
  const RemovalCase& c = GetParam();
  // The foreign name is this key's interface name with an X added, so a comparison that looked
  // only at the beginning of the name would wrongly close the window.
  std::wstring name = c.ownKey ? std::wstring(session->GetDevName())
                               : platform::Utf8ToWide(interfaceNameOf(serial)) + L"X";
  if (c.upperCase) {
    for (wchar_t& ch : name) ch = static_cast<wchar_t>(std::towupper(ch));
  }
  const Broadcast broadcast(c.deviceType, name);
  // Removal has to close the window in password mode too, where no match worker runs.
  for (bool fingerprintMode : {false, true}) {
    // workerAtEnd starts as true so that a run whose action never executes fails wherever the
    // worker is expected to be inactive.
    bool closed = false, workerAtEnd = true;
    const UINT result = RunWindow([&](CLogonWin& w) {
      if (fingerprintMode) ChordF(w);
      EXPECT_EQ(w.SendMessage(WM_DEVICECHANGE, c.event, broadcast.lParam()), 0);
      // An expected close returns as soon as it happens, so its limit can be generous. A window
      // that should stay open uses up the whole wait, hence only 300 ms.
      closed = apptest::SettleUntil([&] { return w.IsClosed(); },
                                    std::chrono::milliseconds(c.closes ? 5000 : 300));
      // Must be read before the action ends, because RunWindow then closes a window that is still
      // open.
      workerAtEnd = w.IsMatchWorkerActive();
    });
    EXPECT_EQ(closed, c.closes) << c.what;
    EXPECT_EQ(result, c.closes ? IDCANCEL : kStillOpen) << c.what;
    // The worker goes on unless the window closed.
    EXPECT_EQ(workerAtEnd, fingerprintMode && !c.closes) << c.what;
  }
}

// Each row that must not close differs from the first in a single field: the key, the event or the
// device type. A failure therefore points at the one condition that was not honoured.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogonRemoval,
    ::testing::Values(RemovalCase{"own key", platform::DBT_DEVICEREMOVECOMPLETE,
                                  platform::DBT_DEVTYP_DEVICEINTERFACE, true, false, true},
                      RemovalCase{"own key in other letter case",
                                  platform::DBT_DEVICEREMOVECOMPLETE,
                                  platform::DBT_DEVTYP_DEVICEINTERFACE, true, true, true},
                      RemovalCase{"another key", platform::DBT_DEVICEREMOVECOMPLETE,
                                  platform::DBT_DEVTYP_DEVICEINTERFACE, false, false, false},
                      RemovalCase{"arrival of the own key", platform::DBT_DEVICEARRIVAL,
                                  platform::DBT_DEVTYP_DEVICEINTERFACE, true, false, false},
                      RemovalCase{"another device type", platform::DBT_DEVICEREMOVECOMPLETE, 3,
                                  true, false, false}),
    [](const auto& info) { return apptest::CaseName(info.param.what); });

}  // namespace
}  // namespace logontest
