// List with an optional header and rows of list container elements. Clicking a row
// selects it and sends "itemclick" from the row.
#pragma once

#include <functional>
#include <vector>

#include "Container.h"

namespace toolkit {

class CListUI;

class CListHeaderItemUI : public CControlUI {
 public:
  CListHeaderItemUI();
  std::wstring GetClass() const override { return L"ListHeaderItem"; }
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;

 protected:
  void PaintBorder(QPainter& painter) override;
  DWORD m_dwSepColor = 0;
};

class CListHeaderUI : public CHorizontalLayoutUI {
 public:
  std::wstring GetClass() const override { return L"ListHeader"; }
  SIZE EstimateSize(SIZE available) override;
};

// One row: its children are laid out left to right.
class CListContainerElementUI : public CHorizontalLayoutUI {
 public:
  CListContainerElementUI();
  std::wstring GetClass() const override { return L"ListContainerElement"; }
  CListUI* GetOwner() const;
  int GetIndex() const;
  bool IsSelected() const { return m_bSelected; }
  void Select(bool select = true);
  bool IsHot() const { return m_bHot; }

  void DoEvent(TEventUI& event) override;

 protected:
  void PaintBkColor(QPainter& painter) override;
  void PaintBorder(QPainter& painter) override;
  bool m_bSelected = false;
  bool m_bHot = false;
};

class CListUI : public CVerticalLayoutUI {
 public:
  CListUI();
  ~CListUI() override;
  std::wstring GetClass() const override { return L"List"; }

  CListHeaderUI* GetHeader() const { return m_pHeader; }
  // Rows: Add takes a header (replacing the built-in one) or a row.
  bool Add(CControlUI* control) override;
  bool AddAt(CControlUI* control, int index) override;
  bool Remove(CControlUI* control, bool doNotDestroy = false) override;
  bool RemoveAt(int index, bool doNotDestroy = false) override;
  void RemoveAll() override;
  CControlUI* GetItemAt(int index) const override;
  int GetItemIndex(CControlUI* control) const override;
  int GetCount() const override;
  // Appends a row that `build` makes (null: no row) only once the rows are needed: when
  // the list is laid out while shown, or when its rows are read or changed. A list on a
  // page that is not shown so costs nothing at start. UI thread.
  void AddDeferred(std::function<CControlUI*()> build);

  int GetCurSel() const { return m_iCurSel; }
  bool SelectItem(int index);

  DWORD GetItemBkColor() const { return m_dwItemBk; }
  DWORD GetItemHotBkColor() const { return m_dwItemHotBk; }
  DWORD GetItemSelectedBkColor() const { return m_dwItemSelectedBk; }
  DWORD GetItemLineColor() const { return m_dwItemLine; }
  // Every other row a shade darker.
  bool IsAlternateBk() const { return m_bAltBk; }

  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void SetPos(const RECT& rc) override;
  void DoEvent(TEventUI& event) override;

 private:
  void Scroll(int dy);
  // Builds the rows AddDeferred left for later, in order.
  void BuildDeferredRows() const;
  mutable std::vector<std::function<CControlUI*()>> m_deferredRows;
  void PlaceScrollIndicator();
  CListHeaderUI* m_pHeader = nullptr;
  QWidget* m_pScrollIndicator = nullptr;
  bool m_bAltBk = false;
  CVerticalLayoutUI* m_pBody = nullptr;
  int m_iCurSel = -1;
  int m_iScroll = 0;
  DWORD m_dwItemBk = 0;
  DWORD m_dwItemHotBk = 0;
  DWORD m_dwItemSelectedBk = 0;
  DWORD m_dwItemLine = 0;
};

}  // namespace toolkit
