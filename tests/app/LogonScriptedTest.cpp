// The match worker against a scripted device library, for the answers the software
// key never gives: a stopped matcher, an unknown error, a finger that must lift first,
// a library without matching, and a key that fails every call at once.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "FakeSkfScript.h"
#include "MorvaneToolForWBF/logon/LogonWin.h"
#include "common/Dev/device.h"
#include "tests/app/AppTestSupport.h"

namespace {

using namespace toolkit;
namespace drive = toolkit::testing;

using apptest::kStillOpen;
// Stands in the message text until the worker changes it.
constexpr const wchar_t* kMarker = L"marker";

class LogonScripted : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus", 1);
    library_ = ::dlopen(FAKE_SKF_PATH, RTLD_NOW);
    ASSERT_NE(library_, nullptr) << ::dlerror();
    reinterpret_cast<void (*)()>(::dlsym(library_, "FakeSkf_Reset"))();
    script = reinterpret_cast<FakeSkfScript* (*)()>(::dlsym(library_, "FakeSkf_Script"))();
    using namespace std::string_literals;
    script->enumNames = "key-one\0\0"s;
    std::string path = FAKE_SKF_PATH;
    session = std::make_unique<CFPDev>(path.substr(0, path.rfind('/')) + "/SKF.dll");
    ASSERT_EQ(session->Connect(), SAR_OK);
    CLogonWin::KeyChord().Reset();
  }
  void TearDown() override {
    session.reset();
    if (library_ != nullptr) ::dlclose(library_);
  }

  // Fingerprint mode with the message text set to the marker; `act` runs after
  // `settle` of UI work; the worker is then stopped by switching back.
  UINT RunMatching(std::chrono::milliseconds settle, const std::function<void(CLogonWin&)>& act) {
    apptest::ModalScript modal([&](WindowImplBase& window) {
      auto& w = static_cast<CLogonWin&>(window);
      Find(w, L"fpLogonBtn")->SetFocus();
      for (WPARAM key : {WPARAM(VK_CONTROL), WPARAM(VK_SHIFT), WPARAM('F')})
        drive::PressKey(w, key, key == 'F' ? L"F" : L"", true, key != VK_CONTROL);
      ASSERT_TRUE(Find(w, L"fpEnrollGifAnimation")->GetOwnVisible());
      Find(w, L"logonMsgText")->SetText(kMarker);
      apptest::SettleUntil([] { return false; }, settle);
      act(w);
      drive::ProcessEvents();
      if (!w.IsClosed()) w.Close(kStillOpen);
    });
    CLogonWin window(session.get());
    window.Create(nullptr, L"Authentication", 0x96C80000, 0x00000100);
    return window.ShowModal();
  }

  static CControlUI* Find(CLogonWin& w, const wchar_t* name) {
    return w.PaintManager().FindControl(name);
  }
  long MatchCalls() const {
    return std::count(script->calls.begin(), script->calls.end(), "V_FP_Match app");
  }

  FakeSkfScript* script = nullptr;
  std::unique_ptr<CFPDev> session;

 private:
  void* library_ = nullptr;
};

TEST_F(LogonScripted, StoppedMatcherEndsTheWorkerAndTheWindowStays) {
  script->matchRc = FP_ERR_STOPPED;
  const UINT result = RunMatching(std::chrono::milliseconds(0), [&](CLogonWin& w) {
    EXPECT_TRUE(apptest::SettleUntil([&] { return !w.IsMatchWorkerActive(); }));
    EXPECT_TRUE(Find(w, L"fpEnrollGifAnimation")->GetOwnVisible());
    EXPECT_EQ(Find(w, L"logonMsgText")->GetText(), kMarker);
    // Back to password mode and into fingerprint mode again: a new worker matches.
    drive::PressKey(w, VK_RETURN);
    ASSERT_FALSE(Find(w, L"fpEnrollGifAnimation")->GetOwnVisible());
    script->matchRc = SAR_OK;
    drive::Click(Find(w, L"pinLogonMyBtn"));
    EXPECT_TRUE(apptest::SettleUntil([&] { return w.IsClosed(); }));
  });
  EXPECT_EQ(result, IDOK);
}

// Answers after which the worker goes on, and whether it touches the message text.
struct GoOnCase {
  const char* what;
  ULONG matchRc;
  ULONG statusOut;  // what the sensor status says meanwhile
  bool restoresPrompt;
};

class LogonScriptedGoOn : public LogonScripted, public ::testing::WithParamInterface<GoOnCase> {};

TEST_P(LogonScriptedGoOn, TextAfterSeveralPasses) {
  const GoOnCase& c = GetParam();
  script->matchRc = c.matchRc;
  script->statusOut = c.statusOut;
  std::wstring text;
  bool active = false;
  const UINT result = RunMatching(std::chrono::milliseconds(300), [&](CLogonWin& w) {
    text = Find(w, L"logonMsgText")->GetText();
    active = w.IsMatchWorkerActive();
  });
  EXPECT_EQ(result, kStillOpen) << c.what;
  EXPECT_TRUE(active) << c.what;
  EXPECT_EQ(text, c.restoresPrompt ? std::wstring(L"请验证您的指纹！") : std::wstring(kMarker))
      << c.what;
  EXPECT_GE(MatchCalls(), 1) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogonScriptedGoOn,
    ::testing::Values(GoOnCase{"unknown error", SAR_UNKNOWNERR, 0, false},
                      GoOnCase{"waiting for a finger", FP_ERR_WAIT_FINGER, 0, true},
                      GoOnCase{"bad image", FP_ERR_IMAGE, 0, true},
                      GoOnCase{"sensor error, finger lifted", 0x8A000203, 0, true},
                      // The worker waits for the finger to lift and leaves the text.
                      GoOnCase{"sensor error, finger resting", 0x8A000203, 1, false}),
    [](const auto& info) { return apptest::CaseName(info.param.what); });

TEST_F(LogonScripted, LibraryWithoutMatchingSaysSoOnce) {
  script->matchRc = SAR_NOTSUPPORTYETERR;
  RunMatching(std::chrono::milliseconds(0), [&](CLogonWin& w) {
    EXPECT_TRUE(apptest::SettleUntil([&] { return !w.IsMatchWorkerActive(); }));
    drive::ProcessEvents();
    EXPECT_NE(Find(w, L"logonMsgText")->GetText(), kMarker);
    EXPECT_EQ(Find(w, L"logonMsgText")->GetTextColor(), CLogonWin::kErrorColor);
  });
  EXPECT_EQ(MatchCalls(), 1);
}

TEST_F(LogonScripted, FailuresAtOnceDoNotSpin) {
  // A library that answers at once (here: the key is gone) is asked a few times a
  // second, not as fast as the core allows.
  script->matchRc = SAR_DEVICE_REMOVED;
  RunMatching(std::chrono::milliseconds(500), [&](CLogonWin& w) {
    EXPECT_TRUE(w.IsMatchWorkerActive());
    drive::PressKey(w, VK_RETURN);  // back to password mode: the worker is joined
    EXPECT_FALSE(w.IsMatchWorkerActive());
  });
  EXPECT_GE(MatchCalls(), 1);
  EXPECT_LE(MatchCalls(), 20);
}

}  // namespace
