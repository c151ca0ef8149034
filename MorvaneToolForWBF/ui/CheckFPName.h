// CheckFPName: the modal dialog that names a fingerprint before it is enrolled. Confirm
// checks the name against the stored fingerprints; a rejected name is explained in a
// message box and the dialog stays open; an accepted one is handed back as UTF-8.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "MorvaneToolForWBF/ui/KeyChordState.h"
#include "common/SkfAbi/SkfApi.h"
#include "platform/toolkit/Edit.h"
#include "platform/toolkit/UiPoster.h"
#include "platform/toolkit/WindowImplBase.h"
#include "platform/toolkit/WndShadow.h"

// The `kind` of an encryption fingerprint (any other kind names a system-login one).
inline constexpr std::int32_t kNameCryptoFingerprint = 1;

// What the dialog closes with (RunCheckFPName's result).
inline constexpr toolkit::UINT kFPNameClosedFromMenu = 0;
inline constexpr toolkit::UINT kFPNameAccepted = toolkit::IDOK;
inline constexpr toolkit::UINT kFPNameGivenUp = toolkit::IDCANCEL;

class CheckFPName : public toolkit::WindowImplBase {
 public:
  /// `info`: the stored fingerprints (not owned). `nameOut`: the caller's zeroed
  /// 32-byte buffer that receives the accepted name. `kind` kNameCryptoFingerprint: a
  /// fingerprint for encryption and decryption; anything else: a system-login
  /// fingerprint.
  CheckFPName(const FP_INFO* info, char* nameOut, std::int32_t kind);
  ~CheckFPName() override;

  std::wstring GetWindowClassName() const override { return L"UICheckFPName"; }
  std::wstring GetSkinFolder() override { return L"..\\MorvaneToolForWBF\\res"; }
  std::wstring GetSkinFile() override;
  toolkit::UILIB_RESOURCETYPE GetResourceType() const override {
    return toolkit::UILIB_ZIPRESOURCE;
  }
  int GetResourceID() const override;
  void InitWindow() override;
  void Notify(toolkit::TNotifyUI& msg) override;
  toolkit::LRESULT ResponseDefaultKeyEvent(toolkit::WPARAM wParam) override;
  toolkit::LRESULT HandleMessage(toolkit::UINT uMsg, toolkit::WPARAM wParam, toolkit::LPARAM lParam,
                                 bool& bHandled) override;

  // The chord state shared by every name dialog of the process.
  static ui::KeyChordState& KeyChord();
  toolkit::CPaintManagerUI& PaintManager() { return m_pm; }
  // Whether the placeholder worker is still waiting for the first focus; false once it
  // has posted the clearing of the prompt (or was stopped).
  bool IsPlaceholderWorkerRunning();

 private:
  void ConfirmFPName();
  void GiveUp();
  // Asks the placeholder worker to end and waits for it.
  void StopPlaceholderWorker();
  void NamePlaceholderThread(toolkit::UiPoster poster);

  toolkit::CWndShadow m_shadow;
  const FP_INFO* m_pInfo;
  char* m_pNameOut;
  std::thread m_worker;
  // Guarded by m_mutex: the worker's two wake-up reasons.
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_workerRunning = true;
  bool m_fieldFocused = false;
  // UI thread: the name field has had the focus at least once.
  bool m_everFocused = false;
  toolkit::CEditUI* m_pNameEdit = nullptr;
  toolkit::CControlUI* m_pTitle = nullptr;
  std::int32_t m_kind;
};

/// Creates the name dialog as a child of `parent`, runs it modally and returns its
/// result: kFPNameAccepted with the accepted name in `nameOut`, kFPNameGivenUp when the
/// user gave up, kFPNameClosedFromMenu when it was closed from the system menu.
toolkit::UINT RunCheckFPName(toolkit::HWND parent, const FP_INFO* info, char* nameOut,
                             std::int32_t kind);
