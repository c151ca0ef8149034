// CMyDlgWin: the dialogs' base. The close button closes at once, and a double-click on
// the caption never maximises or restores the dialog.
#pragma once

#include "MorvaneToolForWBF/ui/MyBaseWin.h"

class CMyDlgWin : public CMyBaseWin {
 public:
  toolkit::LRESULT HandleMessage(toolkit::UINT uMsg, toolkit::WPARAM wParam, toolkit::LPARAM lParam,
                                 bool& bHandled) override;
  void Notify(toolkit::TNotifyUI& msg) override;
};
