/*
 * Turns mouse and key events into clicks and selections, and picks the colours and images that
 * show the current state. DoEvent keeps m_bHot and m_bPushed, and both mouse release and key press
 * end in Activate. The paint methods read those flags and fall back step by step to the normal
 * look where a state colour is 0 or a state image is empty. COptionUI puts a selected state on top
 * and registers itself with the manager under its group name, so it must withdraw whenever the
 * group, the manager or its own life ends.
 */
#include "Button.h"

#include "Attributes.h"
#include "ControlView.h"
#include "PaintManager.h"

namespace toolkit {

CButtonUI::CButtonUI() {
  m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
  static_cast<ControlView*>(m_pView)->SetInteractive(true);
}

bool CButtonUI::Activate() {
  // Tested here as well as in DoEvent, because Activate is public and may be called without an
  // event.
  if (!IsEnabled() || !IsVisible()) return false;
  Notify(DUI_MSGTYPE_CLICK);
  return true;
}

void CButtonUI::SetNormalImage(const std::wstring& image) {
  m_sNormalImage = image;
  Invalidate();
}

void CButtonUI::SetHotImage(const std::wstring& image) {
  m_sHotImage = image;
  Invalidate();
}

void CButtonUI::SetPushedImage(const std::wstring& image) {
  m_sPushedImage = image;
  Invalidate();
}

void CButtonUI::SetFocusedImage(const std::wstring& image) {
  m_sFocusedImage = image;
  Invalidate();
}

void CButtonUI::SetDisabledImage(const std::wstring& image) {
  m_sDisabledImage = image;
  Invalidate();
}

// A colour of 0 means not set here and in the setters below; painting then uses the next fitting
// state.
void CButtonUI::SetHotBkColor(DWORD argb) {
  m_dwHotBkColor = argb;
  Invalidate();
}

void CButtonUI::SetHotTextColor(DWORD argb) {
  m_dwHotTextColor = argb;
  Invalidate();
}

void CButtonUI::SetPushedBkColor(DWORD argb) {
  m_dwPushedBkColor = argb;
  Invalidate();
}

void CButtonUI::SetPushedTextColor(DWORD argb) {
  m_dwPushedTextColor = argb;
  Invalidate();
}

void CButtonUI::SetFocusedTextColor(DWORD argb) {
  m_dwFocusedTextColor = argb;
  Invalidate();
}

void CButtonUI::SetDisabledBkColor(DWORD argb) {
  m_dwDisabledBkColor = argb;
  Invalidate();
}

void CButtonUI::SetEnabled(bool enabled) {
  // Dropping the pushed flag makes a release that arrives after disabling do nothing, and keeps
  // the button from coming back hot or pushed when it is enabled again.
  if (!enabled) m_bHot = m_bPushed = false;
  CLabelUI::SetEnabled(enabled);
}

void CButtonUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"normalimage") {
    SetNormalImage(value);
  } else if (name == L"hotimage") {
    SetHotImage(value);
  } else if (name == L"pushedimage") {
    SetPushedImage(value);
  } else if (name == L"focusedimage") {
    SetFocusedImage(value);
  } else if (name == L"disabledimage") {
    SetDisabledImage(value);
  } else if (name == L"hotbkcolor") {
    SetHotBkColor(ParseColor(value));
  } else if (name == L"hottextcolor") {
    SetHotTextColor(ParseColor(value));
  } else if (name == L"pushedbkcolor") {
    SetPushedBkColor(ParseColor(value));
  } else if (name == L"pushedtextcolor") {
    SetPushedTextColor(ParseColor(value));
  } else if (name == L"focusedtextcolor") {
    SetFocusedTextColor(ParseColor(value));
  } else if (name == L"disabledbkcolor") {
    SetDisabledBkColor(ParseColor(value));
  } else {
    CLabelUI::SetAttribute(name, value);
  }
}

void CButtonUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    // The second press of a fast pair arrives as a double click. Treating it as a press lets
    // press, release, double click, release give two clicks.
    case UIEVENT_DBLCLICK:
      if (!IsEnabled()) return;
      m_bPushed = true;
      Invalidate();
      if (IsKeyboardEnabled()) SetFocus();
      return;
    case UIEVENT_BUTTONUP:
      // A release without a press on this button is not a click.
      if (!m_bPushed) return;
      // Cleared before Activate, so click handlers find the button already released.
      m_bPushed = false;
      Invalidate();
      // wParam says whether the release happened over the button.
      if (event.wParam) Activate();
      return;
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) {
        m_bHot = true;
        Invalidate();
      }
      return;
    // Not tied to the enabled state, unlike entering, so the hot flag cannot outlast the mouse.
    case UIEVENT_MOUSELEAVE:
      m_bHot = false;
      Invalidate();
      return;
    case UIEVENT_KEYDOWN:
      // Other keys, and these two on a disabled button, go on to the base class.
      if (IsEnabled() && IsKeyboardEnabled() &&
          (event.chKey == VK_SPACE || event.chKey == VK_RETURN)) {
        Activate();
        return;
      }
      break;
    default:
      break;
  }
  CLabelUI::DoEvent(event);
}

void CButtonUI::PaintBkColor(QPainter& painter) {
  DWORD color = m_dwBackColor;
  if (!IsEnabled()) {
    if (m_dwDisabledBkColor) color = m_dwDisabledBkColor;
  } else if (m_bPushed && m_dwPushedBkColor) {
    color = m_dwPushedBkColor;
  } else if ((m_bHot || m_bPushed) && m_dwHotBkColor) {
    color = m_dwHotBkColor;
  }
  // The base method takes no colour argument, so the chosen one stands in for m_dwBackColor during
  // the call and the real value is put back afterwards.
  DWORD saved = m_dwBackColor;
  m_dwBackColor = color;
  CLabelUI::PaintBkColor(painter);
  m_dwBackColor = saved;
}

void CButtonUI::PaintStatusImage(QPainter& painter) {
  const std::wstring* image = &m_sNormalImage;
  if (!IsEnabled()) {
    // Without a disabled image the normal one stays; hot, pushed and focused images are not
    // considered.
    if (!m_sDisabledImage.empty()) image = &m_sDisabledImage;
  } else if (m_bPushed && !m_sPushedImage.empty()) {
    image = &m_sPushedImage;
  } else if ((m_bHot || m_bPushed) && !m_sHotImage.empty()) {
    image = &m_sHotImage;
  } else if (m_bFocused && !m_sFocusedImage.empty()) {
    image = &m_sFocusedImage;
  }
  DrawImage(painter, *image);
  // Drawn after the state image and therefore on top of it, whatever the state.
  DrawImage(painter, m_sForeImage);
}

DWORD CButtonUI::StateTextColor() const {
  if (IsEnabled()) {
    if (m_bPushed && m_dwPushedTextColor) return m_dwPushedTextColor;
    if ((m_bHot || m_bPushed) && m_dwHotTextColor) return m_dwHotTextColor;
    if (m_bFocused && m_dwFocusedTextColor) return m_dwFocusedTextColor;
  }
  return ResolveTextColor();
}

void CButtonUI::PaintText(QPainter& painter) {
  DrawText(painter, m_sText, StateTextColor());
}

COptionUI::~COptionUI() {
  // The group holds plain pointers, so an option must leave it before it is destroyed.
  if (m_pManager && !m_sGroupName.empty()) m_pManager->RemoveOptionGroup(m_sGroupName, this);
}

void COptionUI::SetGroup(const std::wstring& group) {
  // Leaving needs the old name, so it happens before the name is overwritten. Without a manager
  // only the name is stored, and SetManager registers it later.
  if (m_pManager && !m_sGroupName.empty()) m_pManager->RemoveOptionGroup(m_sGroupName, this);
  m_sGroupName = group;
  if (m_pManager && !m_sGroupName.empty()) m_pManager->AddOptionGroup(m_sGroupName, this);
}

void COptionUI::SetManager(CPaintManagerUI* manager, CControlUI* parent) {
  // The base call replaces m_pManager, so the old window's group has to be left first.
  if (m_pManager && m_pManager != manager && !m_sGroupName.empty())
    m_pManager->RemoveOptionGroup(m_sGroupName, this);
  CButtonUI::SetManager(manager, parent);
  // Also runs when the manager is unchanged, as when a tab layout attaches its pages again, so
  // AddOptionGroup can be called for an option already in the group.
  if (m_pManager && !m_sGroupName.empty()) m_pManager->AddOptionGroup(m_sGroupName, this);
}

void COptionUI::Selected(bool selected, bool triggerEvent) {
  // Stops repeated notifications when nothing changes.
  if (m_bSelected == selected) return;
  m_bSelected = selected;
  Invalidate();
  if (m_sGroupName.empty()) {
    if (triggerEvent) Notify(DUI_MSGTYPE_SELECTCHANGED);
    return;
  }
  // In a group only the option that becomes selected reports the change.
  if (!selected) return;
  // Without a manager there is no group to walk, and only this option's own state changes.
  if (m_pManager) {
    if (const auto* group = m_pManager->GetOptionGroup(m_sGroupName)) {
      // Works on a copy, because Selected is virtual and an override could change the group during
      // the loop.
      std::vector<CControlUI*> members = *group;
      for (CControlUI* member : members) {
        // Each member returns early above, without an event. If A is selected and B is clicked, B
        // is set, A is cleared silently, and B alone reports. The cast requires that only options
        // join groups.
        if (member != this) static_cast<COptionUI*>(member)->Selected(false, triggerEvent);
      }
    }
  }
  if (triggerEvent) Notify(DUI_MSGTYPE_SELECTCHANGED);
}

bool COptionUI::Activate() {
  // The click goes out before the selection changes, so its handlers still see the old state.
  if (!CButtonUI::Activate()) return false;
  // Clicking a grouped option can select it but not clear it; a second click finds it selected and
  // changes nothing.
  if (!m_sGroupName.empty())
    Selected(true);
  else
    Selected(!m_bSelected);
  return true;
}

void COptionUI::SetSelectedImage(const std::wstring& image) {
  m_sSelectedImage = image;
  Invalidate();
}

void COptionUI::SetSelectedTextColor(DWORD argb) {
  m_dwSelectedTextColor = argb;
  Invalidate();
}

void COptionUI::SetSelectedBkColor(DWORD argb) {
  m_dwSelectedBkColor = argb;
  Invalidate();
}

void COptionUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"group") {
    SetGroup(value);
  } else if (name == L"selected") {
    // A state set by the layout is not a user's change, so no event is sent.
    Selected(ParseBool(value), false);
  } else if (name == L"selectedimage") {
    SetSelectedImage(value);
  } else if (name == L"selectedtextcolor") {
    SetSelectedTextColor(ParseColor(value));
  } else if (name == L"selectedbkcolor") {
    SetSelectedBkColor(ParseColor(value));
  } else {
    CButtonUI::SetAttribute(name, value);
  }
}

void COptionUI::PaintBkColor(QPainter& painter) {
  if (m_bSelected && m_dwSelectedBkColor) {
    DWORD saved = m_dwBackColor;
    m_dwBackColor = m_dwSelectedBkColor;
    // Skips the button's own version, which could put the hot, pushed or disabled colour in place
    // of the selected one.
    CControlUI::PaintBkColor(painter);
    m_dwBackColor = saved;
    return;
  }
  CButtonUI::PaintBkColor(painter);
}

void COptionUI::PaintStatusImage(QPainter& painter) {
  if (m_bSelected && !m_sSelectedImage.empty()) {
    DrawImage(painter, m_sSelectedImage);
    DrawImage(painter, m_sForeImage);
    return;
  }
  CButtonUI::PaintStatusImage(painter);
}

DWORD COptionUI::StateTextColor() const {
  // Text differs from background and image here: a disabled option loses its selected text colour
  // but keeps the other two.
  if (IsEnabled() && m_bSelected && m_dwSelectedTextColor) return m_dwSelectedTextColor;
  return CButtonUI::StateTextColor();
}

}  // namespace toolkit
