// CMsgWin: the program's modal message box, in two forms. The information box shows a
// message with one Confirm button; the question box shows a red question with Confirm
// and Cancel and reports the choice.
#pragma once

#include <string>

#include "MorvaneToolForWBF/ui/KeyChordState.h"
#include "MorvaneToolForWBF/ui/MyDlgWin.h"

class CMsgWin : public CMyDlgWin {
 public:
  static constexpr toolkit::UINT MSG_TWO_BUTTONS = 0x01;
  static constexpr toolkit::UINT MSG_ICON_INFO = 0x20;
  static constexpr toolkit::UINT MSG_ICON_ASK = 0x40;
  // Colour of an alert (question) text.
  static constexpr toolkit::DWORD kAlertTextColor = 0xFFFF0000;

  CMsgWin(std::wstring caption, std::wstring message);
  ~CMsgWin() override;

  void SetStyle(toolkit::UINT style) { m_style = style; }
  toolkit::UINT GetStyle() const { return m_style; }
  void SetAlert(bool alert) { m_alert = alert; }

  std::wstring GetWindowClassName() const override { return L"DUIMsg"; }
  std::wstring GetSkinFile() override;
  void InitWindow() override;
  void Notify(toolkit::TNotifyUI& msg) override;
  toolkit::LRESULT ResponseDefaultKeyEvent(toolkit::WPARAM wParam) override;
  toolkit::LRESULT HandleMessage(toolkit::UINT uMsg, toolkit::WPARAM wParam, toolkit::LPARAM lParam,
                                 bool& bHandled) override;

  // The chord state shared by every message box of the process.
  static ui::KeyChordState& KeyChord();

 private:
  void Confirm();

  std::wstring m_caption;
  std::wstring m_message;
  toolkit::UINT m_style = MSG_ICON_INFO;
  bool m_alert = false;
};

/// Shows an information box modal to `parent`; returns its result (callers ignore it):
/// 1 confirmed, 7 Escape or Ctrl+Shift+N, 2 closed.
toolkit::UINT ShowInfoBox(toolkit::HWND parent, const std::wstring& caption,
                          const std::wstring& message);

/// Asks a question modal to `parent`; 6 (IDYES) means yes, anything else is a refusal.
toolkit::UINT ShowQuestionBox(toolkit::HWND parent, const std::wstring& question);
