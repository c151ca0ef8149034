#include "MorvaneToolForWBF/ui/MyDlgWin.h"

using namespace toolkit;

LRESULT CMyDlgWin::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  if (uMsg == WM_NCLBUTTONDBLCLK) {
    bHandled = true;
    return 0;
  }
  return CMyBaseWin::HandleMessage(uMsg, wParam, lParam, bHandled);
}

void CMyDlgWin::Notify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_CLICK && msg.pSender != nullptr &&
      msg.pSender->GetName() == L"closebtn") {
    Close(IDCANCEL);
    return;
  }
  CMyBaseWin::Notify(msg);
}
