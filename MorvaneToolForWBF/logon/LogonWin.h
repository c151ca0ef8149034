// The authentication window: the user proves to be the key's owner by the key's user
// PIN or by a fingerprint match on the key's sensor before a sensitive action.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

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

  /// Which explanation a failed match gets: 1 a bound fingerprint exists (remembered
  /// for the rest of the process), 0 none is bound, -1 the key holds none, -2 the
  /// session could not connect.
  static int HasCryptoFingerprint(CFPDev& session);
  // Tests only: forgets that a bound fingerprint was seen in this process.
  static void ForgetBoundFingerprintForTest();

  // The chord state shared by every authentication window of the process.
  static ui::KeyChordState& KeyChord();

  // Whether a match worker thread is executing (tests observe the stop waits with it).
  bool IsMatchWorkerActive() const { return m_workerActive.load(); }

 private:
  void SwitchLogonMode();
  // The action of a completed chord: N focuses the PIN field, F switches the mode.
  void OnChordKey(toolkit::WPARAM key);
  void PinLogon();
  void StopMatchAndClose(toolkit::UINT code);
  // Clears the match-running flag and waits, without a time limit, for the worker.
  void StopMatch();
  void StartMatchWorker();
  void FPMatchThread(toolkit::UiPoster poster, toolkit::CControlUI* msgText,
                     std::uint64_t generation);
  // Sleeps up to `ms` milliseconds; wakes at once when the worker is asked to stop.
  // Returns whether the worker should go on.
  bool PauseWhileRunning(int ms);
  // Where a match worker's text changes go, and how long a failure stays on show.
  struct MatchOutput {
    toolkit::UiPoster poster;
    toolkit::CControlUI* msgText = nullptr;
    std::uint64_t generation = 0;
    std::chrono::steady_clock::time_point failureHeldUntil{};
  };
  // Posts a message-text change; dropped if a later worker or mode switch came first.
  // A failure (red) text is then held against the "no finger yet" answers for a while.
  void PostMatchText(MatchOutput& out, const wchar_t* text, toolkit::DWORD color);
  // The steps of one failed or unfinished match; false ends the worker.
  bool HandleMatchResult(std::uint32_t result, MatchOutput& out);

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

  // The match worker runs while the flag is true; clearing it (under m_wakeMutex, with
  // a notify) asks it to stop and wakes any pause at once.
  std::atomic<bool> m_matchRunning{true};
  std::atomic<bool> m_workerActive{false};
  std::mutex m_wakeMutex;
  std::condition_variable m_wake;
  // Serialises stops: the UI thread and the removal worker may both stop the worker.
  std::mutex m_stopMutex;
  std::thread m_matchWorker;
  // Bumped on the UI thread by every mode switch; posted text of an older worker is
  // dropped.
  std::uint64_t m_matchGeneration = 0;
  // Stops the match worker and closes the window after the key's removal, so that the
  // UI thread never waits for the match worker there.
  std::thread m_removalWorker;
};
