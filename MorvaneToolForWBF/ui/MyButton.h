// CMyButton (layout tag "MyButton"): a button that shows a one-pixel focus frame while
// it has the keyboard focus, when it has no border of its own.
#pragma once

#include "platform/toolkit/Button.h"

class CMyButton : public toolkit::CButtonUI {
 public:
  static constexpr toolkit::DWORD kFocusFrameColor = 0xFF7092BE;

  ~CMyButton() override = default;
  void DoEvent(toolkit::TEventUI& event) override;

 private:
  bool m_focusBorderAdded = false;
};
