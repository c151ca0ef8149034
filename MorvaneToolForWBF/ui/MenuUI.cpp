#include "MorvaneToolForWBF/ui/MenuUI.h"

#include "MorvaneToolForWBF/ui/LayoutChoice.h"

using namespace toolkit;

CMenuUI::CMenuUI(std::wstring layoutFile) : m_layoutFile(std::move(layoutFile)) {}

CMenuUI::~CMenuUI() = default;

CMenuUI* CMenuUI::Open(WindowImplBase* owner, POINT screenPos) {
  auto* menu = new CMenuUI(ui::LanguageLayout(L"UIMenu"));
  menu->SetOwner(owner);
  menu->Create(owner != nullptr ? owner->GetHWND() : nullptr, L"Menu", 0x10CF0000, 0x00000100);
  // The corner stays at the cursor even near a screen edge.
  menu->MoveWindowTo(screenPos);
  menu->ShowWindow(true, true);
  return menu;
}

void CMenuUI::OnFinalMessage(HWND hWnd) {
  CMyDlgWin::OnFinalMessage(hWnd);
  delete this;
}

void CMenuUI::Notify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_ITEMCLICK) {
    if (m_pOwner != nullptr) m_pOwner->Notify(msg);
    if (m_pOwner != nullptr) {
      m_pOwner = nullptr;
      Close(IDOK);
    }
    return;
  }
  CMyDlgWin::Notify(msg);
}

LRESULT CMenuUI::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  if (uMsg == WM_KILLFOCUS) {
    if (m_pOwner != nullptr) {
      m_pOwner = nullptr;
      Close(IDOK);
    }
    bHandled = true;
    return 0;
  }
  return CMyDlgWin::HandleMessage(uMsg, wParam, lParam, bHandled);
}
