// The authentication window: the user proves to be the key's owner by the key's user
// PIN or by a fingerprint match on the key's sensor before a sensitive action.
#pragma once

#include <string>
#include <thread>

#include "MorvaneToolForWBF/core/Authentication.h"
#include "MorvaneToolForWBF/logon/MatchWorker.h"
#include "MorvaneToolForWBF/ui/KeyChordState.h"
#include "MorvaneToolForWBF/ui/MyDlgWin.h"
#include "platform/toolkit/UiPoster.h"

class CFPDev;

namespace toolkit {
class CControlUI;
class CEditUI;
class CLabelUI;
}  // namespace toolkit

/// Runs the modal authentication window over `owner` for the key of `session` (not
/// owned; it may be left connected). Returns true exactly when the PIN was verified or
/// a fingerprint matched; false for a null session (nothing is shown), a close, Escape,
/// the key's removal or a blocked desktop.
bool RunLogonWin(toolkit::WindowImplBase* owner, CFPDev* session);

class CLogonWin : public CMyDlgWin {
 public:
  // Colours of the message text in fingerprint mode.
  static constexpr toolkit::DWORD kPromptColor = 0xFF7D5850;
  static constexpr toolkit::DWORD kErrorColor = 0xFFFF0000;

  explicit CLogonWin(CFPDev* session);
  ~CLogonWin() override;

  std::wstring GetWindowClassName() const override { return L"DUILogon"; }
  std::wstring GetSkinFolder() override { return L"..\\MorvaneToolForWBF\\res"; }
  std::wstring GetSkinFile() override;
  void InitWindow() override;
  void Notify(toolkit::TNotifyUI& msg) override;
  toolkit::LRESULT ResponseDefaultKeyEvent(toolkit::WPARAM wParam) override;
  toolkit::LRESULT HandleMessage(toolkit::UINT uMsg, toolkit::WPARAM wParam, toolkit::LPARAM lParam,
                                 bool& bHandled) override;
  bool FilterFocusedEditKey(toolkit::WPARAM vk, int modifiers) override;

  /// Which explanation a failed match gets: whether a bound fingerprint exists (once
  /// seen, remembered for the rest of the process), none is bound, the key holds none,
  /// or the session could not connect.
  static core::BoundScan HasCryptoFingerprint(CFPDev& session);
  // Tests only: forgets that a bound fingerprint was seen in this process.
  static void ForgetBoundFingerprintForTest();

  // The chord state shared by every authentication window of the process.
  static ui::KeyChordState& KeyChord();

  // Whether a match worker thread is executing (tests observe the stop waits with it).
  bool IsMatchWorkerActive() const { return m_matchWorker.IsActive(); }

 private:
  void SwitchLogonMode();
  // The action of a completed chord: N focuses the PIN field, F switches the mode.
  void OnChordKey(toolkit::WPARAM key);
  void PinLogon();
  void StopMatchAndClose(toolkit::UINT code);
  // Stops the match worker and waits, without a time limit, for it.
  void StopMatch() { m_matchWorker.Stop(); }
  void StartMatchWorker();

  void DeviceRemovalCheck(toolkit::WPARAM event, toolkit::LPARAM broadcast);
  // Escape from the PIN field: leaves the key clean, then ends the process with 0.
  void LeaveProgram();

  void ShowNotice(const std::wstring& text);
  void CreateCodeControls();

  toolkit::CLabelUI* m_pPromptLabel = nullptr;
  toolkit::CLabelUI* m_pNoticeLabel = nullptr;
  toolkit::CEditUI* m_pPinEdit = nullptr;
  toolkit::CControlUI* m_pVerifyBtn = nullptr;
  toolkit::CControlUI* m_pAnimation = nullptr;

  CFPDev* m_session;
  bool m_startInFingerprintMode = false;
  // Set by a key-down that completed a chord, for the text of that same key.
  bool m_swallowChordText = false;

  logon::MatchWorker m_matchWorker;
  // Stops the match worker and closes the window after the key's removal, so that the
  // UI thread never waits for the match worker there.
  std::thread m_removalWorker;
};
