// Helpers for driving the program's windows offscreen.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "MorvaneToolForWBF/ui/MyDlgWin.h"
#include "platform/base/Language.h"
#include "platform/toolkit/TestHooks.h"

namespace apptest {

// The archive of test layouts compiled into the test program.
inline constexpr int kFixtureResourceId = 900;

// The code a test closes a window with that its action left open.
inline constexpr toolkit::UINT kStillOpen = 99;

inline constexpr toolkit::WPARAM kCtrl = toolkit::VK_CONTROL, kShift = toolkit::VK_SHIFT;

// Sets the language of the run for one test.
class LanguageScope {
 public:
  explicit LanguageScope(bool english) : saved_(g_isEnglish) { g_isEnglish = english; }
  ~LanguageScope() { g_isEnglish = saved_; }

 private:
  bool saved_;
};

// Answers every modal window that opens while it lives.
class ModalScript {
 public:
  explicit ModalScript(std::function<void(toolkit::WindowImplBase&)> answer) {
    toolkit::SetModalHook(std::move(answer));
  }
  ~ModalScript() { toolkit::SetModalHook({}); }
};

// Calls `visit` for every control of the tree. Tab pages are selected one by one
// while their controls are visited (and `afterSelect` runs, e.g. to lay the page out);
// the page that was selected is selected again at the end.
void ForEachControl(toolkit::CControlUI* control,
                    const std::function<void(toolkit::CControlUI*)>& visit,
                    const std::function<void()>& afterSelect = {});

// A dialog built from any layout of a chosen archive; it keeps every notification.
class TestDialog : public CMyDlgWin {
 public:
  explicit TestDialog(std::wstring stemOrFile, int resourceId = kFixtureResourceId,
                      bool byLanguage = true)
      : stem_(std::move(stemOrFile)), resourceId_(resourceId), byLanguage_(byLanguage) {}

  std::wstring GetWindowClassName() const override { return L"TestDialog"; }
  std::wstring GetSkinFile() override;
  int GetResourceID() const override { return resourceId_; }
  void Notify(toolkit::TNotifyUI& msg) override {
    notifications.push_back({msg.sType, msg.pSender ? msg.pSender->GetName() : L""});
    CMyDlgWin::Notify(msg);
  }

  toolkit::CControlUI* Find(const std::wstring& name) { return m_pm.FindControl(name); }

  struct Seen {
    std::wstring type;
    std::wstring sender;
  };
  std::vector<Seen> notifications;

 private:
  std::wstring stem_;
  int resourceId_;
  bool byLanguage_;
};

// Creates and shows a window without a modal run.
void OpenModeless(toolkit::WindowImplBase& window, toolkit::HWND parent = nullptr);

// Closes a modeless window (if still open) and lets the close finish.
void CloseAndSettle(toolkit::WindowImplBase& window);

// Runs UI work until `done` holds or the time is up; returns `done()`.
bool SettleUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(3));

// A test-name suffix from a description: letters and digits kept, the rest '_'.
std::string CaseName(std::string_view what);
std::string CaseName(std::wstring_view what);

// The text of the named control, or "<missing>".
std::wstring TextOf(toolkit::WindowImplBase& window, const std::wstring& name);

}  // namespace apptest
