// Control events (delivered to CControlUI::DoEvent) and notifications (delivered to
// the window's Notify).
#pragma once

#include <string>

#include "WinTypes.h"

namespace toolkit {

class CControlUI;

enum UIEVENT_TYPE : int {
  UIEVENT_MOUSEMOVE = 1,
  UIEVENT_MOUSEENTER,
  UIEVENT_MOUSELEAVE,
  UIEVENT_BUTTONDOWN,
  UIEVENT_BUTTONUP,
  UIEVENT_DBLCLICK,
  UIEVENT_RBUTTONDOWN,
  UIEVENT_RBUTTONUP,
  UIEVENT_SCROLLWHEEL,
  UIEVENT_KEYDOWN,
  UIEVENT_CHAR,
  UIEVENT_SETFOCUS,
  UIEVENT_KILLFOCUS,
};

// One event for a control. chKey holds the virtual-key code (UIEVENT_KEYDOWN) or the
// typed character (UIEVENT_CHAR); for UIEVENT_KEYDOWN wParam holds the modifiers
// (1 Ctrl, 2 Shift, 4 Alt) and lParam the Qt key code. For UIEVENT_BUTTONUP and
// UIEVENT_RBUTTONUP wParam is nonzero when the release happened over the control.
// ptMouse is in window coordinates.
struct TEventUI {
  int Type = 0;
  CControlUI* pSender = nullptr;
  POINT ptMouse;
  wchar_t chKey = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// Notification type words.
inline constexpr const wchar_t* DUI_MSGTYPE_CLICK = L"click";
inline constexpr const wchar_t* DUI_MSGTYPE_ITEMCLICK = L"itemclick";
inline constexpr const wchar_t* DUI_MSGTYPE_SETFOCUS = L"setfocus";
inline constexpr const wchar_t* DUI_MSGTYPE_KILLFOCUS = L"killfocus";
inline constexpr const wchar_t* DUI_MSGTYPE_SELECTCHANGED = L"selectchanged";
inline constexpr const wchar_t* DUI_MSGTYPE_RBTN_RICHEDIT = L"rbtn_richedit";
inline constexpr const wchar_t* DUI_MSGTYPE_RETURN = L"return";

// One notification from a control to its window.
struct TNotifyUI {
  std::wstring sType;
  CControlUI* pSender = nullptr;
  POINT ptMouse;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// Receives a window's notifications.
class INotifyUI {
 public:
  virtual void Notify(TNotifyUI& msg) = 0;

 protected:
  ~INotifyUI() = default;
};

// Asked by the layout builder for every tag it does not know itself.
class IDialogBuilderCallback {
 public:
  // Returns a new control for the tag, or null to skip the element.
  virtual CControlUI* CreateControl(const std::wstring& className) = 0;

 protected:
  ~IDialogBuilderCallback() = default;
};

}  // namespace toolkit
