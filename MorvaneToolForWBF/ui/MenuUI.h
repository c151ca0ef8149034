// CMenuUI: the small Copy / Paste pop-up. It hands the clicked entry to the window that
// opened it and closes; it also closes when it loses the focus. It deletes itself once
// its window is gone.
#pragma once

#include <string>

#include "MorvaneToolForWBF/ui/MyDlgWin.h"

class CMenuUI : public CMyDlgWin {
 public:
  explicit CMenuUI(std::wstring layoutFile);
  ~CMenuUI() override;

  /// Opens a new menu (layout by the language of the run) owned by `owner`, with its
  /// top-left corner at `screenPos`, shown and focused. Not modal: returns at once.
  static CMenuUI* Open(toolkit::WindowImplBase* owner, toolkit::POINT screenPos);

  void SetOwner(toolkit::WindowImplBase* owner) { m_pOwner = owner; }
  toolkit::WindowImplBase* GetOwner() const { return m_pOwner; }

  std::wstring GetWindowClassName() const override { return L"DUIMenu"; }
  std::wstring GetSkinFile() override { return m_layoutFile; }
  void OnFinalMessage(toolkit::HWND hWnd) override;
  void Notify(toolkit::TNotifyUI& msg) override;
  toolkit::LRESULT HandleMessage(toolkit::UINT uMsg, toolkit::WPARAM wParam, toolkit::LPARAM lParam,
                                 bool& bHandled) override;

 private:
  std::wstring m_layoutFile;
  toolkit::WindowImplBase* m_pOwner = nullptr;
};
