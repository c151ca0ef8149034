// Text controls and buttons: label, text, button, option (radio group) and check box.
#pragma once

#include "Control.h"

namespace toolkit {

class CLabelUI : public CControlUI {
 public:
  std::wstring GetClass() const override { return L"Label"; }
};

// Text runs top-left and wraps at word boundaries unless `align` says otherwise.
class CTextUI : public CLabelUI {
 public:
  CTextUI() { m_uTextStyle = DT_WORDBREAK; }
  std::wstring GetClass() const override { return L"Text"; }
};

// A clickable label: "click" on a left-button release over it, or Space/Enter while it
// has the focus. State colours and images apply when hot (mouse over), pushed, focused
// or disabled.
class CButtonUI : public CLabelUI {
 public:
  CButtonUI();
  std::wstring GetClass() const override { return L"Button"; }

  // Performs the click; false when the button is disabled or hidden.
  virtual bool Activate();

  void SetNormalImage(const std::wstring& image);
  void SetHotImage(const std::wstring& image);
  void SetPushedImage(const std::wstring& image);
  void SetFocusedImage(const std::wstring& image);
  void SetDisabledImage(const std::wstring& image);
  const std::wstring& GetNormalImage() const { return m_sNormalImage; }

  DWORD GetHotBkColor() const { return m_dwHotBkColor; }
  void SetHotBkColor(DWORD argb);
  DWORD GetHotTextColor() const { return m_dwHotTextColor; }
  void SetHotTextColor(DWORD argb);
  DWORD GetPushedBkColor() const { return m_dwPushedBkColor; }
  void SetPushedBkColor(DWORD argb);
  DWORD GetPushedTextColor() const { return m_dwPushedTextColor; }
  void SetPushedTextColor(DWORD argb);
  DWORD GetFocusedTextColor() const { return m_dwFocusedTextColor; }
  void SetFocusedTextColor(DWORD argb);
  DWORD GetDisabledBkColor() const { return m_dwDisabledBkColor; }
  void SetDisabledBkColor(DWORD argb);

  bool IsHot() const { return m_bHot; }
  bool IsPushed() const { return m_bPushed; }

  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void DoEvent(TEventUI& event) override;
  void SetEnabled(bool enabled = true) override;

 protected:
  void PaintBkColor(QPainter& painter) override;
  void PaintStatusImage(QPainter& painter) override;
  void PaintText(QPainter& painter) override;
  // Text colour of the current state.
  virtual DWORD StateTextColor() const;

  std::wstring m_sNormalImage;
  std::wstring m_sHotImage;
  std::wstring m_sPushedImage;
  std::wstring m_sFocusedImage;
  std::wstring m_sDisabledImage;
  DWORD m_dwHotBkColor = 0;
  DWORD m_dwHotTextColor = 0;
  DWORD m_dwPushedBkColor = 0;
  DWORD m_dwPushedTextColor = 0;
  DWORD m_dwFocusedTextColor = 0;
  DWORD m_dwDisabledBkColor = 0;
  bool m_bHot = false;
  bool m_bPushed = false;
};

// A button with a selected state. Options sharing a group name in one window select
// one at a time; an option without a group toggles. Every change of the selected state
// sends "selectchanged" unless the caller asks for no notification.
class COptionUI : public CButtonUI {
 public:
  ~COptionUI() override;
  std::wstring GetClass() const override { return L"Option"; }

  const std::wstring& GetGroup() const { return m_sGroupName; }
  void SetGroup(const std::wstring& group);
  bool IsSelected() const { return m_bSelected; }
  // Selecting an option that is already in that state does nothing.
  virtual void Selected(bool selected, bool triggerEvent = true);

  void SetSelectedImage(const std::wstring& image);
  DWORD GetSelectedTextColor() const { return m_dwSelectedTextColor; }
  void SetSelectedTextColor(DWORD argb);
  DWORD GetSelectedBkColor() const { return m_dwSelectedBkColor; }
  void SetSelectedBkColor(DWORD argb);

  bool Activate() override;
  void SetManager(CPaintManagerUI* manager, CControlUI* parent) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;

 protected:
  void PaintBkColor(QPainter& painter) override;
  void PaintStatusImage(QPainter& painter) override;
  DWORD StateTextColor() const override;

  std::wstring m_sGroupName;
  std::wstring m_sSelectedImage;
  DWORD m_dwSelectedTextColor = 0;
  DWORD m_dwSelectedBkColor = 0;
  bool m_bSelected = false;
};

class CCheckBoxUI : public COptionUI {
 public:
  std::wstring GetClass() const override { return L"CheckBox"; }
  void SetCheck(bool check, bool triggerEvent = true) { Selected(check, triggerEvent); }
  bool GetCheck() const { return IsSelected(); }
};

}  // namespace toolkit
