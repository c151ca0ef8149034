// The authentication window against a real software key: a vkeyd of its own on a
// temporary socket and state folder, the device session over the built libSKF.so,
// and touches through the key's client. The window runs modally, offscreen; a test's
// action drives it from the modal hook.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DaemonFixture.h"
#include "MorvaneToolForWBF/logon/LogonWin.h"
#include "MorvaneToolForWBF/logon/ProcessExit.h"
#include "common/Dev/device.h"
#include "platform/toolkit/Container.h"
#include "platform/toolkit/Edit.h"
#include "tests/app/AppTestSupport.h"

namespace logontest {

using namespace toolkit;
namespace drive = toolkit::testing;

using apptest::kStillOpen;

class LogonFixture : public vkey::test::KeyFixture {
 protected:
  void SetUp() override {
    // No login manager: the desktop never counts as blocked unless a test provides one.
    ::unsetenv("XDG_SESSION_ID");
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus", 1);
    KeyFixture::SetUp();
    if (HasFatalFailure()) return;
    session = std::make_unique<CFPDev>(vkey::test::binDir() + "/SKF.dll");
    serial = firstSerial();
    CLogonWin::KeyChord().Reset();
    CLogonWin::ForgetBoundFingerprintForTest();
    logon::SetProcessEnding([this](int code) { endings.push_back(code); });
  }
  void TearDown() override {
    logon::SetProcessEnding({});
    session.reset();
    KeyFixture::TearDown();
  }

 public:
  using KeyFixture::client;

  // Runs the window modally for the session; `act` drives it. Returns the modal result.
  UINT RunWindow(const std::function<void(CLogonWin&)>& act) {
    apptest::ModalScript script([&](WindowImplBase& w) {
      act(static_cast<CLogonWin&>(w));
      drive::ProcessEvents();
      if (!w.IsClosed()) w.Close(kStillOpen);
    });
    CLogonWin window(session.get());
    window.Create(nullptr, L"Authentication", 0x96C80000, 0x00000100);
    return window.ShowModal();
  }

  // Stores a fingerprint in the key through an enrolment of touches by `finger`.
  void Enroll(ULONG id, const std::string& name, const std::string& finger, ULONG attr) {
    uint32_t rc = SAR_FAIL;
    const vkey::test::UserLogin owner(client, serial);
    for (int touch = 0; touch < 16; ++touch) {
      ASSERT_EQ(client.touch(serial, finger, false), SAR_OK);
      rc = client.fpRegister(serial, id, name, attr, owner.id());
      ASSERT_EQ(rc, SAR_OK) << "touch " << touch;
      vkey::proto::FpInfo info;
      ASSERT_EQ(client.fpGetInfo(serial, info), SAR_OK);
      for (const vkey::proto::RecordInfo& r : info.records) {
        if (r.id == id) {
          client.lift(serial);
          return;
        }
      }
    }
    FAIL() << "enrolment of " << name << " did not finish";
  }

  void Touch(const std::string& finger) { ASSERT_EQ(client.touch(serial, finger, false), SAR_OK); }

  std::unique_ptr<CFPDev> session;
  std::string serial;
  std::vector<int> endings;  // codes the window tried to end the process with
};

inline CControlUI* Find(CLogonWin& w, const wchar_t* name) {
  return w.PaintManager().FindControl(name);
}

// The controls the window adds to its root without names, from the end: the notice
// label is the last, the prompt label the fourth from last.
inline CControlUI* RootItemFromEnd(CLogonWin& w, int fromEnd) {
  auto* root = dynamic_cast<CContainerUI*>(w.PaintManager().GetRoot());
  if (root == nullptr || root->GetCount() < fromEnd) return nullptr;
  return root->GetItemAt(root->GetCount() - fromEnd);
}
inline CControlUI* Notice(CLogonWin& w) {
  return RootItemFromEnd(w, 1);
}
inline CControlUI* Prompt(CLogonWin& w) {
  return RootItemFromEnd(w, 4);
}
inline CEditUI* PinField(CLogonWin& w) {
  return dynamic_cast<CEditUI*>(Find(w, L"pinEdit"));
}

inline bool InFingerprintMode(CLogonWin& w) {
  CControlUI* animation = Find(w, L"fpEnrollGifAnimation");
  return animation != nullptr && animation->GetOwnVisible();
}

// Ctrl, Shift, then F, held together, wherever the focus is (in password mode the PIN
// field has it).
inline void ChordF(CLogonWin& w) {
  drive::PressKey(w, VK_CONTROL, L"", true, false);
  drive::PressKey(w, VK_SHIFT, L"", true, true);
  drive::PressKey(w, 'F', L"F", true, true);
}

// Waits (processing UI work) until the message text reads `text`.
inline bool MessageBecomes(CLogonWin& w, const std::wstring& text) {
  return apptest::SettleUntil([&] { return Find(w, L"logonMsgText")->GetText() == text; },
                              std::chrono::seconds(5));
}

}  // namespace logontest
