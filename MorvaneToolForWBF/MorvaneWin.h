// CMorvaneWin: the management window. One class whose concerns live in separate files:
// start-up, presence and closing here; navigation and keys, the PIN page, the key-pair
// page, the fingerprint lists, enrolment, deletion and binding, and the system-login
// page under manage/.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "MorvaneToolForWBF/manage/EnrolmentWorker.h"
#include "MorvaneToolForWBF/manage/FPListState.h"
#include "MorvaneToolForWBF/ui/KeyChordState.h"
#include "MorvaneToolForWBF/ui/MyDlgWin.h"
#include "MorvaneToolForWBF/wbf/WbfEnrol.h"
#include "common/Dev/device.h"
#include "platform/toolkit/Toolkit.h"

namespace ui {
class SecretClipboard;
}

// The pages of "mainTab", in the tab's order.
enum ManagePage : int {
  PAGE_WBF = 0,
  PAGE_CRYPTO = 1,
  PAGE_PIN = 2,
  PAGE_KEY = 3,
};

// The codes the window closes with: its close button, and Escape with nothing focused.
inline constexpr toolkit::UINT kCloseByButton = 7;
inline constexpr toolkit::UINT kCloseByEscape = 8;

// Modes of UpdateFPList.
enum FPListMode : int {
  FPLIST_REMOVE = 0,
  FPLIST_RELOAD = 1,
  FPLIST_ADD_PENDING = 2,
  FPLIST_REPLACE = 3,
};

// What the window uses from the authentication window and the biometric framework,
// set once by the program before the window is created (tests set their own). An
// empty entry counts as a failure: no authentication, nothing deleted, no enrolment.
struct ManageServices {
  std::function<bool(toolkit::WindowImplBase* owner, CFPDev* session)> authenticate;
  std::function<void(IWbfEnrolSink& sink)> wbfEnrol;
  std::function<void(std::atomic<bool>& running, std::atomic<WINBIO_SESSION_HANDLE>& session)>
      cancelWbfEnrol;
  std::function<HRESULT(int id)> deleteSensorFingerprint;
  std::function<void()> clearLoginFingerprints;
};

class CMorvaneWin : public CMyDlgWin {
 public:
  using FPListSnapshot = FPListState::Snapshot;

  /// `session` may be given by tests; without one InitWindow creates it.
  explicit CMorvaneWin(bool keyPairPresent, std::unique_ptr<CFPDev> session = nullptr);
  ~CMorvaneWin() override;

  // Program-wide collaborators, set once before the window is created.
  static void SetServices(ManageServices services);
  static const ManageServices& Services();
  // Shortens the 60-second limit of one enrolment touch (tests).
  static void SetEnrolTouchTimeoutForTest(std::chrono::milliseconds limit);

  // --- window operations (MorvaneWin.cpp) ---
  std::wstring GetWindowClassName() const override { return L"UIMorvane"; }
  toolkit::LRESULT HandleMessage(toolkit::UINT uMsg, toolkit::WPARAM wParam, toolkit::LPARAM lParam,
                                 bool& bHandled) override;
  void InitWindow() override;
  std::wstring GetSkinFile() override;
  toolkit::LRESULT ResponseDefaultKeyEvent(toolkit::WPARAM wParam) override;
  void Notify(toolkit::TNotifyUI& msg) override;

  void CheckKeyPair();
  void StopWorkersAndClose(toolkit::UINT code);
  // Stops the enrolment worker and disconnects, for a program that ends at once (UI
  // thread only).
  void ReleaseForExit();

  // --- navigation and keys (manage/Navigation.cpp) ---
  void OnPageOptionSelected(toolkit::CControlUI* sender);
  void SelectPage(int index);
  // The chord state of the management window.
  static ui::KeyChordState& KeyChord();

  // --- PIN page (manage/PinPage.cpp) ---
  void ChangeUserPin();

  // --- key-pair page (manage/KeyPairPage.cpp) ---
  void GenerateOrRecoverKeyPair(bool generate);
  void RecoverFollowUpCheck();

  // --- fingerprint lists (manage/FingerprintList.cpp) ---
  void UpdateFPList(FPListMode mode, int uId);
  void AddFPListItem(FP_RECORD record);
  toolkit::CControlUI* MakeFPListRow(FP_RECORD record);
  int FindFPRecord(int uId, FP_RECORD* out);
  // Sets `id` to the identifier shown by the row that tags `control`; false without a
  // row or label.
  static bool RowFingerprintId(toolkit::CControlUI* control, int& id);

  // --- enrolment (manage/CryptoEnrol.cpp) ---
  void StartFPEnrol(std::uint32_t attribute);
  void CryptoEnrolThread(std::uint32_t enrollCount);

  // --- deletion and binding (manage/FingerprintActions.cpp) ---
  void OnFPDeleteClick(toolkit::CControlUI* sender);
  void OnFPCryptCheckChanged(toolkit::CControlUI* sender);
  void DeleteFingerprint(int uId);
  void BindFingerprint(int uId);

  // --- system-login page (manage/WbfPage.cpp) ---
  void ClearAllWbfFingerprints();
  void OnFPWbfCheckChanged(toolkit::CControlUI* sender);

  // --- state shared with the enrolment workers ---
  std::atomic<bool>& EnrolRunning() { return worker.Running(); }
  std::atomic<WINBIO_SESSION_HANDLE>& WbfSession() { return worker.WbfSession(); }
  CFPDev* Session() { return session.get(); }

  // --- read by tests ---
  bool KeyPairPresent() const { return keyPairPresent; }
  bool PinIsDefault() const { return pinIsDefault; }
  bool IsWorkerActive() const { return worker.Active(); }
  ui::SecretClipboard& MnemonicClipboard() { return *mnemonicClipboard; }
  // Touches of the running encryption enrolment whose lift the worker has seen.
  int LiftsSeen() const { return worker.LiftsSeen(); }
  toolkit::CControlUI* Find(const std::wstring& name) { return m_pm.FindControl(name); }
  int CurrentPage();

 private:
  // What the core's tasks ask of the pages (manage/PageFrontEnd.h).
  class PageFrontEnd;

  // Shows an information box "Info" / "提示" owned by this window.
  void Info(const std::wstring& text);
  // Shows the connection failure for `code`.
  void ConnectFailBox(std::uint32_t code);
  // Connects a session that is not connected; on failure tells the user and answers false.
  bool ConnectOrTellUser();
  // Session guard for UI-thread actions while a worker may hold the session: a worker
  // that was asked to stop is waited for; a running enrolment refuses the action with
  // a message. True when the action may use the session.
  bool SessionFreeForUi();
  // Asks the running enrolment to stop (flag and framework cancel) and waits for it.
  void StopEnrolmentAndWait();
  // Clears enrolRunning and cancels a waiting system-login capture (the worker owner).
  void CancelEnrolment();
  // The authentication window over this window; false when refused.
  bool Authenticate();
  // Waits for the worker thread, if any, to end.
  void JoinWorker();
  // Starts `body` as the enrolment worker.
  void StartWorker(std::function<void()> body);
  // Row changes of UpdateFPList on the UI thread, from a snapshot read under `lock`.
  void ApplyFPListChange(FPListMode mode, int uId, int pendingId, const FPListSnapshot& snapshot,
                         const FPListState::Lock& lock);
  // The list-row layout, read and parsed once; null when the skin lacks it.
  const toolkit::LayoutDocument* RowLayout();
  // Sets a page text now (UI thread) or posts it (worker).
  void SetPageText(const wchar_t* control, const std::wstring& text);
  void FocusIfVisible(const wchar_t* control);
  // The body of the login enrolment worker.
  void RunWbfEnrolment(bool textsFound);
  void OnChordKey(toolkit::WPARAM key);

  toolkit::CRichEditUI* mnemonicBox = nullptr;
  toolkit::CListUI* wbfList = nullptr;
  toolkit::CListUI* cryptoList = nullptr;
  bool keyPairPresent;
  bool pinIsDefault = false;
  std::unique_ptr<CFPDev> session;

  // The list of the last read and the awaited bind, under fpListMutex.
  FPListState fpList;
  FP_RECORD pendingRecord{};

  EnrolmentWorker worker;
  bool wbfCheckClicked = false;
  // The page shown before SelectPage switched the tab, while its gating runs.
  int pageLeftBySelect = -1;
  toolkit::UiPoster workerPoster;
  // The list-row layout file, parsed once.
  std::optional<toolkit::LayoutDocument> rowLayout;
  // Holds a generated mnemonic on the clipboard for a minute, and never past the window.
  std::unique_ptr<ui::SecretClipboard> mnemonicClipboard;
};

// Whether the user answered the system-login question with Confirm during this run.
extern bool wbfBindHintAccepted;
