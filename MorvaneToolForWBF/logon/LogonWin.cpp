// The authentication window: construction, its controls, keys, notifications and
// messages, and the modal run. The two modes live in LogonModes.cpp, the match worker
// in MatchWorker.cpp, the removal check in KeyRemoval.cpp.
#include "MorvaneToolForWBF/logon/LogonWin.h"

#include <memory>

#include "MorvaneToolForWBF/core/PinRules.h"
#include "MorvaneToolForWBF/logon/ProcessExit.h"
#include "MorvaneToolForWBF/texts/Texts.h"
#include "MorvaneToolForWBF/ui/LayoutChoice.h"
#include "MorvaneToolForWBF/ui/MyButton.h"
#include "common/Dev/device.h"
#include "platform/base/Language.h"
#include "platform/toolkit/Button.h"
#include "platform/toolkit/Container.h"
#include "platform/toolkit/Edit.h"

using namespace toolkit;

namespace {

constexpr DWORD kDialogStyle = 0x96C80000;  // visible pop-up with caption and dialog frame
constexpr DWORD kWindowEdge = 0x00000100;
constexpr int kProgramIcon = 101;

constexpr DWORD kDarkColor = 0xFF3C4652;
constexpr DWORD kWhite = 0xFFFFFFFF;
constexpr DWORD kFocusBorderColor = 0xFF7092BE;

void Place(CControlUI* control, int x, int y, int cx, int cy) {
  control->SetFloat(true);
  control->SetFixedXY(SIZE{x, y});
  control->SetFixedWidth(cx);
  control->SetFixedHeight(cy);
}

}  // namespace

CLogonWin::CLogonWin(CFPDev* session) : m_session(session), m_matchWorker(session) {}

CLogonWin::~CLogonWin() {
  if (m_removalWorker.joinable()) m_removalWorker.join();
  StopMatch();
}

ui::KeyChordState& CLogonWin::KeyChord() {
  static ui::KeyChordState state;
  return state;
}

std::wstring CLogonWin::GetSkinFile() {
  return ui::LanguageLayout(L"UILogon");
}

void CLogonWin::CreateCodeControls() {
  const int buttonFont = g_isEnglish ? 3 : 1;

  auto* prompt = new CLabelUI;
  prompt->SetName(L"logonPromptText");
  Place(prompt, 100, 75, 250, 20);
  prompt->SetText(texts::logon::Prompt());
  prompt->SetFont(buttonFont);
  prompt->SetTextColor(kDarkColor);
  prompt->SetVisible(false);
  m_pPromptLabel = prompt;

  auto* pin = new CEditUI;
  pin->SetName(L"pinEdit");
  Place(pin, 100, 110, 150, 30);
  pin->SetPasswordMode(true);
  pin->SetMaxChar(static_cast<UINT>(core::kPinMaxChars));
  pin->SetBorderSize(1);
  pin->SetBorderColor(kDarkColor);
  pin->SetFocusBorderColor(kFocusBorderColor);
  pin->SetToolTip(texts::logon::PinToolTip());
  pin->SetVisible(false);
  m_pPinEdit = pin;

  auto* verify = new CMyButton;
  verify->SetName(L"fpLogonBtn");
  Place(verify, 100, 200, 150, 30);
  verify->SetText(texts::logon::Verify());
  verify->SetFont(buttonFont);
  verify->SetBkColor(kDarkColor);
  verify->SetTextColor(kWhite);
  verify->SetHotBkColor(kWhite);
  verify->SetHotTextColor(kDarkColor);
  verify->SetPushedTextColor(kWhite);
  verify->SetVisible(false);
  m_pVerifyBtn = verify;

  auto* notice = new CLabelUI;
  notice->SetName(L"logonNoticeText");
  Place(notice, 10, 160, 330, 20);
  notice->SetFont(1);
  notice->SetBkColor(0);
  notice->SetTextColor(kErrorColor);
  notice->SetTextStyle(DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  notice->SetVisible(false);
  m_pNoticeLabel = notice;

  auto* root = dynamic_cast<CContainerUI*>(m_pm.GetRoot());
  for (CControlUI* control : {static_cast<CControlUI*>(prompt), static_cast<CControlUI*>(pin),
                              static_cast<CControlUI*>(verify), static_cast<CControlUI*>(notice)}) {
    if (root == nullptr || !root->Add(control)) delete control;
  }
  if (root == nullptr) {
    m_pPromptLabel = nullptr;
    m_pPinEdit = nullptr;
    m_pVerifyBtn = nullptr;
    m_pNoticeLabel = nullptr;
  }
}

// No drop shadow: this window sets up none.
void CLogonWin::InitWindow() {
  RegisterForKeyNotifications();
  SetIcon(kProgramIcon);
  m_pAnimation = m_pm.FindControl(L"fpEnrollGifAnimation");
  CreateCodeControls();
  CenterWindow();

  if (m_startInFingerprintMode) {
    StartMatchWorker();
    return;
  }
  CControlUI* modeBtn = m_pm.FindControl(L"pinLogonMyBtn");
  CControlUI* msgText = m_pm.FindControl(L"logonMsgText");
  if (modeBtn != nullptr) {
    modeBtn->SetText(texts::logon::ToPassword());
    if (g_isEnglish) modeBtn->SetFont(2);
    modeBtn->SetFixedXY(SIZE{100, 200});
    modeBtn->SetVisible(false);
  }
  if (m_pAnimation != nullptr) m_pAnimation->SetVisible(false);
  if (msgText != nullptr) msgText->SetVisible(false);
  if (m_pPromptLabel == nullptr) return;
  m_pPromptLabel->SetVisible(true);
  m_pVerifyBtn->SetVisible(true);
  m_pPinEdit->SetVisible(true);
  m_pPinEdit->SetFocus();
}

void CLogonWin::Notify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_CLICK && msg.pSender != nullptr) {
    const std::wstring& name = msg.pSender->GetName();
    if (name == L"pinLogonMyBtn") {
      SwitchLogonMode();
    } else if (name == L"fpLogonBtn") {
      PinLogon();
      return;
    } else if (name == L"closebtn") {
      StopMatchAndClose(IDCANCEL);
      return;
    }
  }
  WindowImplBase::Notify(msg);
}

LRESULT CLogonWin::ResponseDefaultKeyEvent(WPARAM wParam) {
  if (wParam == VK_RETURN) {
    if (m_pVerifyBtn != nullptr && m_pVerifyBtn->GetOwnVisible()) {
      PinLogon();
    } else {
      SwitchLogonMode();
    }
    return 1;
  }
  if (wParam == VK_ESCAPE) {
    CControlUI* focus = m_pm.GetFocus();
    const bool inPinField = focus != nullptr && SameNameNoCase(focus->GetClass(), L"Edit") &&
                            !(m_pAnimation != nullptr && m_pAnimation->GetOwnVisible());
    StopMatchAndClose(IDCANCEL);
    if (inPinField) LeaveProgram();
    return 1;
  }
  return CMyBaseWin::ResponseDefaultKeyEvent(wParam);
}

LRESULT CLogonWin::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  switch (uMsg) {
    case WM_KEYDOWN: {
      const WPARAM chordKey = KeyChord().Feed(wParam, ui::KeyChordState::FunctionKeys::Reset);
      // The letter that completes a chord is not typed: the chord may have just given
      // the PIN field the focus, and a stray letter there would cost a PIN try.
      m_swallowChordText = chordKey != 0;
      OnChordKey(chordKey);
      bHandled = true;
      return 0;
    }
    case WM_CHAR:
      if (m_swallowChordText) {
        bHandled = true;
        return 0;
      }
      break;
    case WM_DEVICECHANGE:
      DeviceRemovalCheck(wParam, lParam);
      bHandled = true;
      return 0;
    case WM_NCLBUTTONDBLCLK:
      bHandled = true;
      return 0;
    case WM_CLOSE:
      // Every way out (the system menu and Alt+F4 too) stops the match worker before
      // the window goes; the toolkit then finishes the close.
      StopMatch();
      break;
    default:
      break;
  }
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam, bHandled);
}

// The window opens with the PIN field focused, and the field keeps its keys; the chords
// must still work from there. In the field only a key pressed while Ctrl and Shift are
// both held counts: the remembered bits of the other keys would let a PIN typed with
// Shift for its capitals, after any earlier Ctrl, complete a chord.
bool CLogonWin::FilterFocusedEditKey(WPARAM vk, int modifiers) {
  constexpr int kCtrl = 1, kShift = 2, kAlt = 4;
  if ((modifiers & (kCtrl | kShift | kAlt)) != (kCtrl | kShift)) return false;
  if (vk != 'F' && vk != 'N') return false;
  KeyChord().Reset();
  OnChordKey(vk);
  return true;
}

void CLogonWin::OnChordKey(WPARAM key) {
  if (key == 'N' && m_pPinEdit != nullptr && m_pPinEdit->GetOwnVisible()) {
    m_pPinEdit->SetFocus();
  } else if (key == 'F') {
    SwitchLogonMode();
  }
}

void CLogonWin::StartMatchWorker() {
  m_matchWorker.Start(UiPoster(*this), m_pm.FindControl(L"logonMsgText"));
}

void CLogonWin::StopMatchAndClose(UINT code) {
  StopMatch();
  Close(code);
}

void CLogonWin::LeaveProgram() {
  if (m_removalWorker.joinable()) m_removalWorker.join();
  StopMatch();
  if (m_session != nullptr) m_session->Disconnect();
  logon::EndProcess(0);
}

bool RunLogonWin(WindowImplBase* owner, CFPDev* session) {
  if (session == nullptr) return false;
  auto window = std::make_unique<CLogonWin>(session);
  window->Create(owner != nullptr ? owner->GetHWND() : nullptr, texts::logon::Title(), kDialogStyle,
                 kWindowEdge);
  window->CenterWindow();
  return window->ShowModal() == IDOK;
}
