/*
 * Owns child controls and gives them their places. Adding or removing a child changes m_items,
 * passes the manager down the subtree and asks for an update; the places themselves are computed
 * in SetPos, from the parent down. The vertical and horizontal layouts share LayOutLine and place
 * floating children afterwards. The tab layout keeps m_iCurSel in step with the list and lets
 * ShowsChild admit that one page.
 */
#include "Container.h"

#include <algorithm>

#include <QWidget>

#include "Attributes.h"
#include "ControlView.h"
#include "PaintManager.h"

namespace toolkit {
namespace {

int Clamp(int value, int low, int high) {
  // The lower bound wins when the two conflict: Clamp(50, 80, 60) gives 80.
  return std::max(low, std::min(value, high));
}

bool Contains(CControlUI* ancestor, CControlUI* control) {
  // Walks up from `control`, so a control contains itself and a null control is contained by
  // nothing.
  for (CControlUI* c = control; c; c = c->GetParent()) {
    if (c == ancestor) return true;
  }
  return false;
}

}  // namespace

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI() {
  // Out of the window first, so the items below leave a small detached tree.
  static_cast<ControlView*>(m_pView)->LeaveWindow();
  std::vector<CControlUI*> items;
  // The list is emptied before the first delete, so code reached from an item's destructor finds
  // no half-destroyed siblings in it.
  items.swap(m_items);
  for (CControlUI* item : items) delete item;
}

bool CContainerUI::Add(CControlUI* control) {
  return AddAt(control, GetCount());
}

bool CContainerUI::AddAt(CControlUI* control, int index) {
  // An index equal to the count appends. On failure the caller still owns the control. A control
  // may be in the list only once, since the container deletes every entry.
  if (!control || index < 0 || index > static_cast<int>(m_items.size())) return false;
  m_items.insert(m_items.begin() + index, control);
  AttachChildView(control);
  NeedUpdate();
  return true;
}

void CContainerUI::AttachChildView(CControlUI* child) {
  child->SetManager(m_pManager, this);
}

bool CContainerUI::Remove(CControlUI* control, bool doNotDestroy) {
  auto it = std::find(m_items.begin(), m_items.end(), control);
  if (it == m_items.end()) return false;
  m_items.erase(it);
  // The focus may sit deep inside the removed subtree. It is withdrawn while that subtree still
  // exists, so the manager does not keep a control that is about to go.
  if (m_pManager && Contains(control, m_pManager->GetFocus())) m_pManager->SetFocus(nullptr);
  if (doNotDestroy) {
    // From here on the caller owns the control.
    control->SetManager(nullptr, nullptr);
  } else if (m_pManager) {
    // In a window the destruction is left to the manager; only a container without one deletes at
    // once.
    m_pManager->DelayedDestroy(control);
  } else {
    delete control;
  }
  NeedUpdate();
  return true;
}

bool CContainerUI::RemoveAt(int index, bool doNotDestroy) {
  CControlUI* control = GetItemAt(index);
  return control && Remove(control, doNotDestroy);
}

void CContainerUI::RemoveAll() {
  while (!m_items.empty()) Remove(m_items.back());
}

CControlUI* CContainerUI::GetItemAt(int index) const {
  if (index < 0 || index >= static_cast<int>(m_items.size())) return nullptr;
  return m_items[static_cast<size_t>(index)];
}

int CContainerUI::GetItemIndex(CControlUI* control) const {
  auto it = std::find(m_items.begin(), m_items.end(), control);
  // The -1 for a null or foreign control is refused by SelectItem and GetItemAt.
  return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

int CContainerUI::GetCount() const {
  return static_cast<int>(m_items.size());
}

void CContainerUI::SetInset(const RECT& rc) {
  m_rcInset = rc;
  NeedUpdate();
}

void CContainerUI::SetChildPadding(int padding) {
  m_iChildPadding = padding;
  NeedUpdate();
}

// Searches depth first in item order, so with duplicate names the first match in layout order
// wins.
CControlUI* CContainerUI::FindSubControl(const std::wstring& name) {
  if (m_sName == name) return this;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* item = GetItemAt(i);
    if (auto* container = dynamic_cast<CContainerUI*>(item)) {
      if (CControlUI* found = container->FindSubControl(name)) return found;
    } else if (item->GetName() == name) {
      return item;
    }
  }
  return nullptr;
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent) {
  CControlUI::SetManager(manager, parent);
  // This is how a tree built without a manager gets one: attaching its root reaches every
  // descendant through the containers.
  for (CControlUI* item : m_items) item->SetManager(manager, this);
}

void CContainerUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"inset") {
    SetInset(ParseRect(value));
  } else if (name == L"childpadding") {
    SetChildPadding(ParseInt(value));
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

bool CContainerUI::ShowsChild(const CControlUI*) const {
  return true;
}

RECT CContainerUI::InnerRect() const {
  return RECT{m_rcItem.left + m_rcInset.left, m_rcItem.top + m_rcInset.top,
              m_rcItem.right - m_rcInset.right, m_rcItem.bottom - m_rcInset.bottom};
}

void CContainerUI::PlaceFloat(CControlUI* child) {
  // The offset counts from the container's outer edge; the inset does not apply to floating
  // children.
  SIZE xy = child->GetFixedXY();
  SIZE size = child->EstimateSize(SIZE{m_rcItem.Width(), m_rcItem.Height()});
  int left = m_rcItem.left + xy.cx;
  int top = m_rcItem.top + xy.cy;
  // Without a fixed size a floating control reaches the container's far edge.
  int cx = size.cx > 0 ? size.cx : m_rcItem.right - left;
  int cy = size.cy > 0 ? size.cy : m_rcItem.bottom - top;
  // Also repairs a negative distance: in a container 100 wide, an offset of 120 leaves -20, which
  // is raised to the minimum width.
  cx = Clamp(cx, child->GetMinWidth(), child->GetMaxWidth());
  cy = Clamp(cy, child->GetMinHeight(), child->GetMaxHeight());
  child->SetPos(RECT{left, top, left + cx, top + cy});
}

void CContainerUI::SetPos(const RECT& rc) {
  CControlUI::SetPos(rc);
  RECT inner = InnerRect();
  for (CControlUI* item : m_items) {
    // Hidden children keep their last rectangle.
    if (!item->GetOwnVisible()) continue;
    if (item->IsFloat()) {
      PlaceFloat(item);
      continue;
    }
    // Every other child gets the whole inner area less its own padding, so siblings lie on top of
    // each other and their estimated sizes are not asked for.
    RECT pad = item->GetPadding();
    item->SetPos(RECT{inner.left + pad.left, inner.top + pad.top, inner.right - pad.right,
                      inner.bottom - pad.bottom});
  }
}

// Shared by both linear layouts: `vertical` chooses the main axis.
namespace {

// One child taking part in the line. `stretch` marks a child whose estimate along the main axis
// was 0; for the others that size is already clamped.
struct Slot {
  CControlUI* item;
  SIZE size;
  bool stretch;
};

// Works in two passes: the first adds up fixed sizes and paddings, the second shares out the rest
// and places the children one after another.
void LayOutLine(const std::vector<CControlUI*>& items, const RECT& inner, int childPadding,
                bool vertical) {
  const int mainSpace = vertical ? inner.Height() : inner.Width();
  const int crossSpace = vertical ? inner.Width() : inner.Height();
  std::vector<Slot> line;
  int fixedTotal = 0;
  int stretchCount = 0;
  for (CControlUI* item : items) {
    // Skipped children take no room and no gap, because gaps are counted from `line`.
    if (!item->GetOwnVisible() || item->IsFloat()) continue;
    SIZE size = item->EstimateSize(SIZE{inner.Width(), inner.Height()});
    RECT pad = item->GetPadding();
    int main = vertical ? size.cy : size.cx;
    bool stretch = main == 0;
    if (!stretch) {
      main = vertical ? Clamp(main, item->GetMinHeight(), item->GetMaxHeight())
                      : Clamp(main, item->GetMinWidth(), item->GetMaxWidth());
      fixedTotal += main;
    } else {
      ++stretchCount;
    }
    // Padding counts for stretching children too, so what remains is purely for their own size.
    fixedTotal += vertical ? pad.top + pad.bottom : pad.left + pad.right;
    if (vertical)
      size.cy = main;
    else
      size.cx = main;
    line.push_back(Slot{item, size, stretch});
  }
  if (line.size() > 1) fixedTotal += childPadding * static_cast<int>(line.size() - 1);
  // When the fixed parts do not fit, nothing remains: stretching children fall to their minimum
  // and the line runs past the end.
  int remaining = std::max(0, mainSpace - fixedTotal);
  int stretchLeft = stretchCount;

  int cursor = vertical ? inner.top : inner.left;
  for (Slot& slot : line) {
    CControlUI* item = slot.item;
    RECT pad = item->GetPadding();
    int main = vertical ? slot.size.cy : slot.size.cx;
    if (slot.stretch) {
      // The last stretching control takes what division leaves over.
      main = stretchLeft == 1 ? remaining : remaining / std::max(1, stretchLeft);
      main = vertical ? Clamp(main, item->GetMinHeight(), item->GetMaxHeight())
                      : Clamp(main, item->GetMinWidth(), item->GetMaxWidth());
      // Subtracts the clamped size, so what a limit frees goes to the children after it. With 71
      // left for two, the first gets 35 and the last 36; if the first may be at most 20, the last
      // gets 51.
      remaining -= main;
      --stretchLeft;
    }
    int crossPadBefore = vertical ? pad.left : pad.top;
    int crossPadAfter = vertical ? pad.right : pad.bottom;
    int cross = vertical ? slot.size.cx : slot.size.cy;
    // A cross size of 0 fills the space across the line, less the padding.
    if (cross == 0) cross = crossSpace - crossPadBefore - crossPadAfter;
    cross = vertical ? Clamp(cross, item->GetMinWidth(), item->GetMaxWidth())
                     : Clamp(cross, item->GetMinHeight(), item->GetMaxHeight());
    cursor += vertical ? pad.top : pad.left;
    RECT rc;
    if (vertical) {
      rc = RECT{inner.left + pad.left, cursor, inner.left + pad.left + cross, cursor + main};
    } else {
      rc = RECT{cursor, inner.top + pad.top, cursor + main, inner.top + pad.top + cross};
    }
    item->SetPos(rc);
    cursor += main + (vertical ? pad.bottom : pad.right) + childPadding;
  }
}

}  // namespace

void CVerticalLayoutUI::SetPos(const RECT& rc) {
  // InnerRect and PlaceFloat work from the container's own rectangle, so it has to be set first.
  CControlUI::SetPos(rc);
  LayOutLine(m_items, InnerRect(), m_iChildPadding, true);
  for (CControlUI* item : m_items) {
    if (item->GetOwnVisible() && item->IsFloat()) PlaceFloat(item);
  }
}

void CHorizontalLayoutUI::SetPos(const RECT& rc) {
  CControlUI::SetPos(rc);
  LayOutLine(m_items, InnerRect(), m_iChildPadding, false);
  for (CControlUI* item : m_items) {
    if (item->GetOwnVisible() && item->IsFloat()) PlaceFloat(item);
  }
}

bool CTabLayoutUI::SelectItem(int index) {
  // A refused index leaves the current page as it was.
  if (index < 0 || index >= GetCount()) return false;
  m_iCurSel = index;
  RefreshPages();
  return true;
}

bool CTabLayoutUI::SelectItem(CControlUI* page) {
  return SelectItem(GetItemIndex(page));
}

bool CTabLayoutUI::Add(CControlUI* control) {
  return AddAt(control, GetCount());
}

bool CTabLayoutUI::AddAt(CControlUI* control, int index) {
  // With no page selected, the one arriving at the initial index becomes current. Otherwise an
  // insertion at or before the current page moves it along: current 2, insert at 1, current 3.
  // This precedes the base call so that ShowsChild is already right while the new page is
  // attached.
  if (m_iCurSel < 0 && index == m_iInitialSel)
    m_iCurSel = index;
  else if (m_iCurSel >= index)
    ++m_iCurSel;
  return CContainerUI::AddAt(control, index);
}

bool CTabLayoutUI::Remove(CControlUI* control, bool doNotDestroy) {
  // Looked up before the removal, since the control cannot be found afterwards.
  int index = GetItemIndex(control);
  if (!CContainerUI::Remove(control, doNotDestroy)) return false;
  if (index == m_iCurSel) {
    // Removing the current page selects the first one left. Removing an earlier page only shifts
    // the index: current 2, remove 0, current 1.
    m_iCurSel = GetCount() > 0 ? 0 : -1;
  } else if (index < m_iCurSel) {
    --m_iCurSel;
  }
  RefreshPages();
  return true;
}

void CTabLayoutUI::RemoveAll() {
  CContainerUI::RemoveAll();
  // With -1, the initial selection applies again to pages added later.
  m_iCurSel = -1;
}

void CTabLayoutUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"selectedid") {
    // The builder sets attributes before it adds children, so the index is remembered here and
    // AddAt selects the page when it arrives.
    m_iInitialSel = ParseInt(value);
    if (m_iInitialSel < GetCount()) SelectItem(m_iInitialSel);
  } else {
    CContainerUI::SetAttribute(name, value);
  }
}

bool CTabLayoutUI::ShowsChild(const CControlUI* child) const {
  return m_iCurSel >= 0 && GetItemAt(m_iCurSel) == child;
}

void CTabLayoutUI::RefreshPages() {
  if (m_pManager) {
    CControlUI* focus = m_pManager->GetFocus();
    // Contains also accepts the layout itself, which may keep the focus, hence the extra test.
    // Callers change m_iCurSel before this runs, so visibility is judged for the new page.
    if (focus && Contains(this, focus) && focus != this && !focus->IsVisible())
      m_pManager->SetFocus(nullptr);
  }
  // Every page is attached again, the one just left as well as the new one, since the answer of
  // ShowsChild has changed for both.
  for (CControlUI* item : m_items) AttachChildView(item);
  NeedUpdate();
}

void CTabLayoutUI::SetPos(const RECT& rc) {
  // Places hidden pages along with the current one, so a page has its rectangle before it is
  // selected.
  CContainerUI::SetPos(rc);
}

}  // namespace toolkit
