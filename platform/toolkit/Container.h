// Containers: the plain container and the vertical, horizontal and tab layouts.
#pragma once

#include <vector>

#include "Control.h"

namespace toolkit {

class CContainerUI : public CControlUI {
 public:
  CContainerUI();
  ~CContainerUI() override;
  std::wstring GetClass() const override { return L"Container"; }

  // Takes ownership of the control and appends it (AddAt: inserts before index).
  virtual bool Add(CControlUI* control);
  virtual bool AddAt(CControlUI* control, int index);
  // Removes a child and destroys it (unless doNotDestroy); destruction of a control in a
  // live window is deferred until the current event has finished.
  virtual bool Remove(CControlUI* control, bool doNotDestroy = false);
  virtual bool RemoveAt(int index, bool doNotDestroy = false);
  virtual void RemoveAll();
  virtual CControlUI* GetItemAt(int index) const;
  virtual int GetItemIndex(CControlUI* control) const;
  virtual int GetCount() const;

  RECT GetInset() const { return m_rcInset; }
  void SetInset(const RECT& rc);
  int GetChildPadding() const { return m_iChildPadding; }
  void SetChildPadding(int padding);

  // First control named `name` in this subtree (this control included), or null.
  CControlUI* FindSubControl(const std::wstring& name);

  void SetManager(CPaintManagerUI* manager, CControlUI* parent) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void SetPos(const RECT& rc) override;

  // Whether a child is shown by this container (tab layouts show one page only).
  virtual bool ShowsChild(const CControlUI* child) const;

 protected:
  // Places floating children relative to this container's top-left.
  void PlaceFloat(CControlUI* child);
  // The area inside the inset.
  RECT InnerRect() const;
  void AttachChildView(CControlUI* child);

  std::vector<CControlUI*> m_items;
  RECT m_rcInset;
  int m_iChildPadding = 0;
};

// Children top to bottom; those without a fixed height share the remaining height.
class CVerticalLayoutUI : public CContainerUI {
 public:
  std::wstring GetClass() const override { return L"VerticalLayout"; }
  void SetPos(const RECT& rc) override;
};

// Children left to right; those without a fixed width share the remaining width.
class CHorizontalLayoutUI : public CContainerUI {
 public:
  std::wstring GetClass() const override { return L"HorizontalLayout"; }
  void SetPos(const RECT& rc) override;
};

// One page (child) shown at a time, filling the inner area.
class CTabLayoutUI : public CContainerUI {
 public:
  std::wstring GetClass() const override { return L"TabLayout"; }
  int GetCurSel() const { return m_iCurSel; }
  // Shows page `index`; false when out of range.
  bool SelectItem(int index);
  bool SelectItem(CControlUI* page);
  bool Add(CControlUI* control) override;
  bool AddAt(CControlUI* control, int index) override;
  bool Remove(CControlUI* control, bool doNotDestroy = false) override;
  void RemoveAll() override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void SetPos(const RECT& rc) override;
  bool ShowsChild(const CControlUI* child) const override;

 private:
  void RefreshPages();
  int m_iCurSel = -1;
  int m_iInitialSel = 0;
};

}  // namespace toolkit
