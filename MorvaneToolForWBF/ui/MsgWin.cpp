#include "MorvaneToolForWBF/ui/MsgWin.h"

#include "MorvaneToolForWBF/texts/Texts.h"
#include "MorvaneToolForWBF/ui/LayoutChoice.h"
#include "platform/base/Language.h"

using namespace toolkit;

namespace {

constexpr DWORD kFrameStyle = 0x10CF0000;  // visible overlapped window
constexpr DWORD kWindowEdge = 0x00000100;

UINT RunBox(CMsgWin& box, HWND parent, const wchar_t* title) {
  box.Create(parent, title, kFrameStyle, kWindowEdge);
  box.CenterWindow();
  return box.ShowModal();
}

}  // namespace

CMsgWin::CMsgWin(std::wstring caption, std::wstring message)
    : m_caption(std::move(caption)), m_message(std::move(message)) {}

CMsgWin::~CMsgWin() = default;

ui::KeyChordState& CMsgWin::KeyChord() {
  static ui::KeyChordState state;
  return state;
}

std::wstring CMsgWin::GetSkinFile() {
  return ui::LanguageLayout(L"UIMsg");
}

void CMsgWin::InitWindow() {
  AttachShadow();
  if (CControlUI* caption = m_pm.FindControl(L"caption")) caption->SetText(m_caption);
  CControlUI* icon = m_pm.FindControl(L"msgIcon");
  if (icon != nullptr && (m_style & MSG_ICON_INFO)) icon->SetBkImage(L"info.png");
  if (icon != nullptr && (m_style & MSG_ICON_ASK)) icon->SetBkImage(L"ask.png");
  if (CControlUI* text = m_pm.FindControl(L"msgText")) {
    text->SetText(m_message);
    if (m_alert) text->SetTextColor(kAlertTextColor);
  }
  if (m_style & MSG_TWO_BUTTONS) {
    // Confirm moves left to make room for Cancel, at the same height.
    if (CControlUI* confirm = m_pm.FindControl(L"confirmBtn")) {
      confirm->SetFixedXY(SIZE{200, g_isEnglish ? 165 : 110});
      confirm->SetFixedWidth(80);
      confirm->SetFixedHeight(30);
      confirm->SetText(texts::ConfirmButton());
    }
    if (CControlUI* cancel = m_pm.FindControl(L"cancelBtn")) cancel->SetVisible(true);
  }
}

void CMsgWin::Confirm() {
  Close((m_style & MSG_TWO_BUTTONS) ? IDYES : IDOK);
}

void CMsgWin::Notify(TNotifyUI& msg) {
  if (msg.sType != DUI_MSGTYPE_CLICK) {
    WindowImplBase::Notify(msg);
    return;
  }
  if (msg.pSender == nullptr) return;
  const std::wstring& name = msg.pSender->GetName();
  if (name == L"confirmBtn") {
    Confirm();
  } else if (name == L"btncancel" || name == L"closebtn") {
    Close(IDCANCEL);
  } else if (name == L"cancelBtn") {
    Close(IDNO);
  }
}

LRESULT CMsgWin::ResponseDefaultKeyEvent(WPARAM wParam) {
  if (wParam == VK_ESCAPE) {
    Close(IDNO);
    return 1;
  }
  if (wParam == VK_RETURN) {
    Confirm();
    return 1;
  }
  return CMyBaseWin::ResponseDefaultKeyEvent(wParam);
}

LRESULT CMsgWin::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  if (uMsg == WM_KEYDOWN) {
    const WPARAM chordKey = KeyChord().Feed(wParam, ui::KeyChordState::FunctionKeys::Reset);
    if (chordKey == 'N') Close(IDNO);
    if (chordKey == 'Y') Confirm();
    bHandled = true;
    return 0;
  }
  if (uMsg == WM_NCLBUTTONDBLCLK) {
    bHandled = true;
    return 0;
  }
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam, bHandled);
}

UINT ShowInfoBox(HWND parent, const std::wstring& caption, const std::wstring& message) {
  CMsgWin box(caption, message);
  return RunBox(box, parent, L"MsgInfo");
}

UINT ShowQuestionBox(HWND parent, const std::wstring& question) {
  CMsgWin box(texts::AskCaption(), question);
  box.SetStyle(CMsgWin::MSG_TWO_BUTTONS | CMsgWin::MSG_ICON_ASK);
  box.SetAlert(true);
  return RunBox(box, parent, L"MsgQuestion");
}
