#include "MorvaneToolForWBF/ui/MyButton.h"

using namespace toolkit;

void CMyButton::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_SETFOCUS) {
    m_bFocused = true;
    const RECT border = GetBorderSize();
    if (border.left == 0 && border.top == 0 && border.right == 0 && border.bottom == 0) {
      SetBorderSize(1);
      m_focusBorderAdded = true;
    }
    if (GetFocusBorderColor() == 0) SetFocusBorderColor(kFocusFrameColor);
    Invalidate();
    return;
  }
  if (event.Type == UIEVENT_KILLFOCUS) {
    m_bFocused = false;
    if (m_focusBorderAdded) {
      SetBorderSize(0);
      m_focusBorderAdded = false;
    }
    Invalidate();
    return;
  }
  CButtonUI::DoEvent(event);
}
