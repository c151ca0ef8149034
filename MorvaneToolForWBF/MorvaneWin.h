// CMorvaneWin: the management window. Start-up, presence and closing (MorvaneWin.cpp),
// navigation and keys (manage/Navigation.cpp); it creates the pages, which own their
// controls and actions (manage/*Page.h), and what they share (manage/ManageSession.h,
// the list state, the fingerprint lists).
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "MorvaneToolForWBF/manage/CryptoPage.h"
#include "MorvaneToolForWBF/manage/FPListState.h"
#include "MorvaneToolForWBF/manage/FingerprintList.h"
#include "MorvaneToolForWBF/manage/KeyPairPage.h"
#include "MorvaneToolForWBF/manage/ManagePages.h"
#include "MorvaneToolForWBF/manage/ManageServices.h"
#include "MorvaneToolForWBF/manage/ManageSession.h"
#include "MorvaneToolForWBF/manage/PinPage.h"
#include "MorvaneToolForWBF/manage/WbfPage.h"
#include "MorvaneToolForWBF/ui/KeyChordState.h"
#include "MorvaneToolForWBF/ui/MyDlgWin.h"
#include "common/Dev/device.h"
#include "platform/toolkit/Toolkit.h"

// The codes the window closes with: its close button, and Escape with nothing focused.
inline constexpr toolkit::UINT kCloseByButton = 7;
inline constexpr toolkit::UINT kCloseByEscape = 8;

class CMorvaneWin : public CMyDlgWin {
 public:
  /// `session` may be given by tests; without one InitWindow creates it. The window
  /// takes the services set last by SetServices.
  explicit CMorvaneWin(bool keyPairPresent, std::unique_ptr<CFPDev> session = nullptr);
  ~CMorvaneWin() override;

  // What the program (or a test) gives the next window: set before it is created. An
  // empty entry counts as a failure: no authentication, nothing deleted, no enrolment.
  static void SetServices(ManageServices services);
  static const ManageServices& Services();
  // Shortens the 60-second limit of one enrolment touch (tests).
  static void SetEnrolTouchTimeoutForTest(std::chrono::milliseconds limit) {
    CryptoPage::SetEnrolTouchTimeoutForTest(limit);
  }

  // --- window operations (MorvaneWin.cpp) ---
  std::wstring GetWindowClassName() const override { return L"UIMorvane"; }
  toolkit::LRESULT HandleMessage(toolkit::UINT uMsg, toolkit::WPARAM wParam, toolkit::LPARAM lParam,
                                 bool& bHandled) override;
  void InitWindow() override;
  void OnFirstPaint() override;
  std::wstring GetSkinFile() override;
  toolkit::LRESULT ResponseDefaultKeyEvent(toolkit::WPARAM wParam) override;
  void Notify(toolkit::TNotifyUI& msg) override;

  void StopWorkersAndClose(toolkit::UINT code);
  // Stops the enrolment worker and disconnects, for a program that ends at once (UI
  // thread only).
  void ReleaseForExit();

  // --- navigation and keys (manage/Navigation.cpp) ---
  void OnPageOptionSelected(toolkit::CControlUI* sender);
  void SelectPage(ManagePage page);
  // The chord state of the management window.
  static ui::KeyChordState& KeyChord();

  // --- the pages and what they share ---
  PinPage& Pin() { return pinPage; }
  KeyPairPage& KeyPair() { return keyPairPage; }
  CryptoPage& Crypto() { return cryptoPage; }
  WbfPage& Wbf() { return wbfPage; }
  FingerprintLists& Lists() { return lists; }
  CFPDev* Session() { return shared.Session().get(); }

  // --- read by tests ---
  bool KeyPairPresent() const { return keyPairPage.KeyPairPresent(); }
  bool PinIsDefault() const { return pinPage.PinIsDefault(); }
  bool IsWorkerActive() const { return shared.Worker().Active(); }
  ui::SecretClipboard& MnemonicClipboard() { return keyPairPage.MnemonicClipboard(); }
  // Touches of the running encryption enrolment whose lift the worker has seen.
  int LiftsSeen() const { return shared.Worker().LiftsSeen(); }
  toolkit::CControlUI* Find(const std::wstring& name) { return m_pm.FindControl(name); }
  int CurrentPage() { return shared.CurrentPage(); }

 private:
  void FocusIfVisible(const wchar_t* control);
  void OnChordKey(toolkit::WPARAM key);

  // Declared before the pages, which hold references into them.
  ManageSession shared;
  // The list of the last read and the awaited bind, under its mutex.
  FPListState fpList;
  FingerprintLists lists;
  KeyPairPage keyPairPage;
  PinPage pinPage;
  WbfPage wbfPage;
  CryptoPage cryptoPage;
  // The page shown before SelectPage switched the tab, while its gating runs.
  int pageLeftBySelect = -1;
};
