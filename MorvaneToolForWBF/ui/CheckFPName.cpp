#include "MorvaneToolForWBF/ui/CheckFPName.h"

#include "MorvaneToolForWBF/texts/Texts.h"
#include "MorvaneToolForWBF/ui/LayoutChoice.h"
#include "MorvaneToolForWBF/ui/MsgWin.h"
#include "common/Dev/device.h"
#include "platform/toolkit/UiPoster.h"

using namespace toolkit;

CheckFPName::CheckFPName(const FP_INFO* info, char* nameOut, std::int32_t kind)
    : m_pInfo(info), m_pNameOut(nameOut), m_kind(kind) {}

CheckFPName::~CheckFPName() {
  StopPlaceholderWorker();
}

ui::KeyChordState& CheckFPName::KeyChord() {
  static ui::KeyChordState state;
  return state;
}

std::wstring CheckFPName::GetSkinFile() {
  return ui::LanguageLayout(L"UICheckFPName");
}

int CheckFPName::GetResourceID() const {
  return kSkinResourceId;
}

void CheckFPName::InitWindow() {
  AttachDialogShadow(m_shadow, GetHWND());
  // The controls are looked up before the worker starts, so it never sees them unset.
  m_pNameEdit = dynamic_cast<CEditUI*>(m_pm.FindControl(L"checkFPNameEdit"));
  m_pTitle = m_pm.FindControl(L"checkNameTitle");
  // The layout's text is a prompt, not a name: it is shown as the field's prompt, so no
  // order of focus, typing and clearing can make it part of what the user typed.
  if (m_pNameEdit != nullptr) {
    m_pNameEdit->SetPromptText(m_pNameEdit->GetText());
    m_pNameEdit->SetText(L"");
  }
  m_worker = std::thread(&CheckFPName::NamePlaceholderThread, this, UiPoster(*this));
  if (m_pTitle != nullptr) {
    m_pTitle->SetText(texts::EnrolNameTitle(m_kind));
  }
}

// The layout's prompt stays in the field until the user first puts the focus there;
// then it goes, once. The worker sleeps until that focus or until the dialog stops it.
// It reaches the dialog only through `poster`, so work for a closed dialog is dropped.
void CheckFPName::NamePlaceholderThread(UiPoster poster) {
  std::unique_lock lock(m_mutex);
  m_wake.wait(lock, [this] { return !m_workerRunning || m_fieldFocused; });
  if (!m_workerRunning) return;
  // Only the prompt goes; whatever the user typed stays.
  poster.Post([this] {
    if (m_pNameEdit != nullptr) m_pNameEdit->SetPromptText(L"");
  });
  // Cleared after posting, so a dialog that sees the worker ended knows the clearing
  // is queued.
  m_workerRunning = false;
}

bool CheckFPName::IsPlaceholderWorkerRunning() {
  std::lock_guard lock(m_mutex);
  return m_workerRunning;
}

void CheckFPName::StopPlaceholderWorker() {
  {
    std::lock_guard lock(m_mutex);
    m_workerRunning = false;
  }
  m_wake.notify_all();
  if (m_worker.joinable()) m_worker.join();
}

void CheckFPName::ConfirmFPName() {
  std::wstring name = m_pNameEdit != nullptr ? m_pNameEdit->GetText() : std::wstring();
  // A field the user never focused still shows the layout's prompt, and that prompt is
  // what the dialog has always taken as the name then; typed text never mixes with it.
  if (name.empty() && !m_everFocused && m_pNameEdit != nullptr) name = m_pNameEdit->GetPromptText();
  const std::int32_t result = CFPDev::FP_CheckName(name, m_pInfo, m_pNameOut);
  if (result == 0) {
    StopPlaceholderWorker();
    Close(kFPNameAccepted);
    return;
  }
  if (result < -4 || result > -1) return;
  ShowInfoBox(GetHWND(), texts::InfoCaption(), texts::NameCheckRefusal(ToNameCheck(result)));
}

void CheckFPName::GiveUp() {
  StopPlaceholderWorker();
  Close(kFPNameGivenUp);
}

void CheckFPName::Notify(TNotifyUI& msg) {
  if (msg.pSender != nullptr && msg.sType == DUI_MSGTYPE_CLICK) {
    const std::wstring& name = msg.pSender->GetName();
    if (name == L"checkFPNameCancelBtn" || name == L"closebtn") {
      GiveUp();
      return;
    }
    if (name == L"checkFPNameConfirmBtn") {
      ConfirmFPName();
      return;
    }
  }
  if (msg.pSender != nullptr && msg.pSender == m_pNameEdit && msg.sType == DUI_MSGTYPE_SETFOCUS) {
    m_everFocused = true;
    {
      std::lock_guard lock(m_mutex);
      m_fieldFocused = true;
    }
    m_wake.notify_all();
  }
  WindowImplBase::Notify(msg);
}

LRESULT CheckFPName::ResponseDefaultKeyEvent(WPARAM wParam) {
  if (wParam == VK_ESCAPE) {
    GiveUp();
    return 1;
  }
  if (wParam == VK_RETURN) {
    ConfirmFPName();
    return 1;
  }
  return WindowImplBase::ResponseDefaultKeyEvent(wParam);
}

LRESULT CheckFPName::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  if (uMsg == WM_KEYDOWN) {
    if (KeyChord().Feed(wParam, ui::KeyChordState::FunctionKeys::AreOrdinary) == 'N' &&
        m_pNameEdit != nullptr) {
      m_pNameEdit->SetFocus();
    }
    bHandled = true;
    return 1;
  }
  // Every way out, the system menu included, stops the worker before the controls go.
  if (uMsg == WM_CLOSE) StopPlaceholderWorker();
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam, bHandled);
}

UINT RunCheckFPName(HWND parent, const FP_INFO* info, char* nameOut, std::int32_t kind) {
  CheckFPName dialog(info, nameOut, kind);
  dialog.Create(parent, texts::AuthenticationTitle(), 0x96C80000, 0x00000100);
  dialog.CenterWindow();
  return dialog.ShowModal();
}
