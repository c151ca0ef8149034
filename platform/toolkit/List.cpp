/*
 * Implements a list as a vertical layout with two fixed children, a header and a scrolling body,
 * plus a thin indicator widget over the body's right edge. The row methods of the list pass
 * through to the body, and first build any rows that were deferred, so indices and counts include
 * them. Layout runs from the list to the body, which measures its rows, limits the scroll offset
 * and shifts the content; the indicator is placed afterwards from those results. Rows find their
 * list through the body to report clicks and to fetch the shared row colours.
 */
#include "List.h"

#include <algorithm>

#include <QPainter>
#include <QWidget>

#include "Attributes.h"
#include "ControlView.h"
#include "PaintManager.h"
#include "Render.h"

namespace toolkit {
namespace {

constexpr int kWheelStep = 30;
constexpr int kDefaultHeaderHeight = 24;
constexpr int kIndicatorWidth = 5;

// A thin bar along the list's right edge showing which part of the rows is in view.
class ScrollIndicator : public QWidget {
 public:
  // The bar lies over the rows, so mouse events have to pass through it to what is underneath.
  explicit ScrollIndicator(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void SetRange(int content, int visible, int scroll) {
    m_content = content;
    m_visible = visible;
    m_scroll = scroll;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (m_content <= m_visible || m_content <= 0) return;
    QPainter painter(this);
    // The bar takes the same share of the height as the visible part takes of the content, but at
    // least 10 pixels. With height and visible part 100 and content 400 it is 25 long; at the
    // largest scroll, 300, its top is 75 * 300 / 300 = 75, so it ends at the bottom edge.
    int length = std::max(10, height() * m_visible / m_content);
    int top = (height() - length) * m_scroll / std::max(1, m_content - m_visible);
    painter.fillRect(QRect(1, top, width() - 2, length), QColor(0x76, 0x8D, 0x9B, 180));
  }

 private:
  int m_content = 0;
  int m_visible = 0;
  int m_scroll = 0;
};

// The rows of a list, scrolled vertically. Its own rectangle is the whole content; its
// view shows the visible part.
class ListBodyUI : public CVerticalLayoutUI {
 public:
  std::wstring GetClass() const override { return L"ListBody"; }

  void SetScroll(int scroll) { m_scroll = scroll; }
  int GetScroll() const { return m_scroll; }
  int ContentHeight() const { return m_content; }
  int VisibleHeight() const { return m_visible.Height(); }
  RECT VisibleRect() const { return m_visible; }

  // Measures the rows first, because both the scroll limit and the content rectangle depend on
  // their total height. Hidden and floating items take no space and no gap between rows.
  void SetPos(const RECT& rc) override {
    m_visible = rc;
    m_content = 0;
    int shown = 0;
    for (CControlUI* item : m_items) {
      if (!item->GetOwnVisible() || item->IsFloat()) continue;
      SIZE size = item->EstimateSize(SIZE{rc.Width(), rc.Height()});
      RECT pad = item->GetPadding();
      m_content +=
          std::clamp(size.cy, item->GetMinHeight(), item->GetMaxHeight()) + pad.top + pad.bottom;
      ++shown;
    }
    if (shown > 1) m_content += m_iChildPadding * (shown - 1);
    // SetScroll stores its value unchecked; this is where it is brought into range, also after
    // rows were removed or the list grew. Content that fits gives a limit of 0.
    m_scroll = std::clamp(m_scroll, 0, std::max(0, m_content - rc.Height()));
    // The content starts above the visible area by the scroll offset. With top 50, height 100,
    // content 300 and scroll 40 it runs from 10 to 310; shorter content is stretched to the
    // visible height.
    RECT content{rc.left, rc.top - m_scroll, rc.right,
                 rc.top - m_scroll + std::max(m_content, rc.Height())};
    CVerticalLayoutUI::SetPos(content);
    // Rectangles share one coordinate system, while a view's geometry is relative to its parent,
    // so the parent's origin is subtracted. This comes after the base layout so that the view ends
    // up with the visible rectangle and not the whole content.
    POINT origin = m_pParent ? m_pParent->GetChildOrigin() : POINT{};
    m_pView->setGeometry(rc.left - origin.x, rc.top - origin.y, std::max(0, rc.Width()),
                         std::max(0, rc.Height()));
  }

  // The view's corner is the visible area's corner, not that of the taller content in the item
  // rectangle; rows placed from the latter would lose their scroll offset.
  POINT GetChildOrigin() const override { return POINT{m_visible.left, m_visible.top}; }

 private:
  RECT m_visible;
  int m_scroll = 0;
  int m_content = 0;
};

}  // namespace

CListHeaderItemUI::CListHeaderItemUI() {
  m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
}

void CListHeaderItemUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"sepcolor") {
    m_dwSepColor = ParseColor(value);
  } else if (name == L"normalimage") {
    SetBkImage(value);
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

void CListHeaderItemUI::PaintBorder(QPainter& painter) {
  CControlUI::PaintBorder(painter);
  if (m_dwSepColor) {
    RECT local = LocalRect();
    painter.fillRect(QRect(local.right - 1, 0, 1, local.Height()), ToColor(m_dwSepColor));
  }
}

// Falls back to the tallest fixed height among the items when the base finds no height, and to the
// default height when that is 0 too. A header without items keeps height 0.
SIZE CListHeaderUI::EstimateSize(SIZE available) {
  SIZE size = CHorizontalLayoutUI::EstimateSize(available);
  if (size.cy > 0) return size;
  for (CControlUI* item : m_items) size.cy = std::max(size.cy, item->GetFixedHeight());
  if (size.cy == 0 && !m_items.empty()) size.cy = kDefaultHeaderHeight;
  return size;
}

CListContainerElementUI::CListContainerElementUI() {
  static_cast<ControlView*>(m_pView)->SetInteractive(true);
}

CListUI* CListContainerElementUI::GetOwner() const {
  // A row's parent is the body, so the list is two levels up. A row that is in no list gets null.
  return m_pParent ? dynamic_cast<CListUI*>(m_pParent->GetParent()) : nullptr;
}

int CListContainerElementUI::GetIndex() const {
  CListUI* owner = GetOwner();
  return owner ? owner->GetItemIndex(const_cast<CListContainerElementUI*>(this)) : -1;
}

void CListContainerElementUI::Select(bool select) {
  if (m_bSelected == select) return;
  m_bSelected = select;
  Invalidate();
}

void CListContainerElementUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (!IsEnabled()) return;
      // Selection happens on the press, before the release sends the item click, so a receiver of
      // that click can already read the new selection.
      if (CListUI* owner = GetOwner()) owner->SelectItem(GetIndex());
      return;
    case UIEVENT_BUTTONUP:
      if (IsEnabled() && event.wParam) Notify(DUI_MSGTYPE_ITEMCLICK);
      return;
    case UIEVENT_MOUSEENTER:
      m_bHot = IsEnabled();
      Invalidate();
      return;
    case UIEVENT_MOUSELEAVE:
      m_bHot = false;
      Invalidate();
      return;
    default:
      CHorizontalLayoutUI::DoEvent(event);
  }
}

// The row's own background colour wins, then the list's selected, hot and plain colours in that
// order. A selected or hot colour of 0 counts as unset and falls through to the next; if nothing
// is left, nothing is painted. Only the plain colour is shaded for alternate rows, those with
// index 1, 3, 5 and so on.
void CListContainerElementUI::PaintBkColor(QPainter& painter) {
  CListUI* owner = GetOwner();
  DWORD color = m_dwBackColor;
  bool alternate = false;
  if (!color && owner) {
    if (m_bSelected && owner->GetItemSelectedBkColor()) {
      color = owner->GetItemSelectedBkColor();
    } else if (m_bHot && owner->GetItemHotBkColor()) {
      color = owner->GetItemHotBkColor();
    } else {
      color = owner->GetItemBkColor();
      alternate = owner->IsAlternateBk() && GetIndex() % 2 == 1;
    }
  }
  if (!color) return;
  QColor fill = ToColor(color);
  painter.fillRect(ToQRect(LocalRect()), alternate ? fill.darker(106) : fill);
}

void CListContainerElementUI::PaintBorder(QPainter& painter) {
  CHorizontalLayoutUI::PaintBorder(painter);
  CListUI* owner = GetOwner();
  if (owner && owner->GetItemLineColor()) {
    RECT local = LocalRect();
    painter.fillRect(QRect(0, local.bottom - 1, local.Width(), 1),
                     ToColor(owner->GetItemLineColor()));
  }
}

// The base AddAt is named explicitly because the list's own one would put the header and body into
// the body as rows.
CListUI::CListUI() {
  static_cast<ControlView*>(m_pView)->SetInteractive(true);
  m_pHeader = new CListHeaderUI;
  m_pBody = new ListBodyUI;
  CVerticalLayoutUI::AddAt(m_pHeader, 0);
  CVerticalLayoutUI::AddAt(m_pBody, 1);
  m_pScrollIndicator = new ScrollIndicator(m_pView);
}

CListUI::~CListUI() = default;

void CListUI::AddDeferred(std::function<CControlUI*()> build) {
  m_deferredRows.push_back(std::move(build));
  if (IsVisible()) BuildDeferredRows();
}

// Const so that the reading methods can call it; the queue is mutable for that reason.
void CListUI::BuildDeferredRows() const {
  if (m_deferredRows.empty()) return;
  std::vector<std::function<CControlUI*()>> builds;
  // The queue is emptied before a builder runs, so one that reads the list and comes back in here
  // finds nothing to build instead of running the builders again.
  builds.swap(m_deferredRows);
  bool added = false;
  for (const auto& build : builds) {
    // Add stands before `added` on purpose: the other way round, the short circuit would skip all
    // rows after the first.
    if (CControlUI* row = build()) added = m_pBody->Add(row) || added;
  }
  if (!added) return;
  auto* self = const_cast<CListUI*>(this);
  self->NeedUpdate();
  self->NeedParentUpdate();
  self->Invalidate();
}

bool CListUI::Add(CControlUI* control) {
  // The hidden state is carried over, since header="hidden" may have been set while the built-in
  // header was still in place.
  if (auto* header = dynamic_cast<CListHeaderUI*>(control)) {
    // A header from the layout replaces the built-in empty one.
    bool visible = m_pHeader->GetOwnVisible();
    CVerticalLayoutUI::Remove(m_pHeader);
    m_pHeader = header;
    CVerticalLayoutUI::AddAt(m_pHeader, 0);
    if (!visible) m_pHeader->SetVisible(false);
    return true;
  }
  // Rows deferred earlier go in first, which keeps rows in the order they were added.
  BuildDeferredRows();
  return m_pBody->Add(control);
}

bool CListUI::AddAt(CControlUI* control, int index) {
  BuildDeferredRows();
  return m_pBody->AddAt(control, index);
}

bool CListUI::Remove(CControlUI* control, bool doNotDestroy) {
  BuildDeferredRows();
  int index = m_pBody->GetItemIndex(control);
  if (index < 0) return false;
  // The selection follows its row: with row 3 selected, removing row 1 makes it 2, and removing
  // row 3 itself clears it.
  if (index == m_iCurSel)
    m_iCurSel = -1;
  else if (index < m_iCurSel)
    --m_iCurSel;
  return m_pBody->Remove(control, doNotDestroy);
}

bool CListUI::RemoveAt(int index, bool doNotDestroy) {
  BuildDeferredRows();
  CControlUI* control = m_pBody->GetItemAt(index);
  return control && Remove(control, doNotDestroy);
}

void CListUI::RemoveAll() {
  // Rows still waiting are dropped without being built.
  m_deferredRows.clear();
  m_iCurSel = -1;
  m_pBody->RemoveAll();
}

CControlUI* CListUI::GetItemAt(int index) const {
  BuildDeferredRows();
  return m_pBody->GetItemAt(index);
}

int CListUI::GetItemIndex(CControlUI* control) const {
  BuildDeferredRows();
  return m_pBody->GetItemIndex(control);
}

int CListUI::GetCount() const {
  BuildDeferredRows();
  return m_pBody->GetCount();
}

// Selecting the current index again succeeds without touching the row. If the index yields no row
// element, the old selection is already cleared and the result is false.
bool CListUI::SelectItem(int index) {
  if (index == m_iCurSel) return true;
  if (auto* old = dynamic_cast<CListContainerElementUI*>(GetItemAt(m_iCurSel))) old->Select(false);
  m_iCurSel = -1;
  auto* row = dynamic_cast<CListContainerElementUI*>(GetItemAt(index));
  if (!row) return false;
  row->Select(true);
  m_iCurSel = index;
  return true;
}

void CListUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"header") {
    m_pHeader->SetVisible(value != L"hidden");
  } else if (name == L"itembkcolor") {
    m_dwItemBk = ParseColor(value);
  } else if (name == L"itemhotbkcolor") {
    m_dwItemHotBk = ParseColor(value);
  } else if (name == L"itemselectedbkcolor") {
    m_dwItemSelectedBk = ParseColor(value);
  } else if (name == L"itemlinecolor") {
    m_dwItemLine = ParseColor(value);
  } else if (name == L"itemaltbk") {
    m_bAltBk = ParseBool(value);
  } else if (name == L"headerbkimage") {
    m_pHeader->SetBkImage(value);
  } else if (name == L"inset") {
    SetInset(ParseRect(value));
  } else {
    CVerticalLayoutUI::SetAttribute(name, value);
  }
}

// Deferred rows have to exist before the layout measures the body, and the indicator reads the
// heights and offset that the layout leaves there.
void CListUI::SetPos(const RECT& rc) {
  if (IsVisible()) BuildDeferredRows();
  CVerticalLayoutUI::SetPos(rc);
  PlaceScrollIndicator();
}

void CListUI::PlaceScrollIndicator() {
  auto* body = static_cast<ListBodyUI*>(m_pBody);
  RECT area = body->VisibleRect();
  auto* indicator = static_cast<ScrollIndicator*>(m_pScrollIndicator);
  // The indicator is a child of the list's view, so its position is taken relative to the list's
  // rectangle.
  indicator->setGeometry(area.right - m_rcItem.left - kIndicatorWidth, area.top - m_rcItem.top,
                         kIndicatorWidth, std::max(0, area.Height()));
  indicator->SetRange(body->ContentHeight(), body->VisibleHeight(), body->GetScroll());
  indicator->setVisible(body->ContentHeight() > body->VisibleHeight());
  // Keeps the bar above sibling views that were created after it.
  indicator->raise();
}

// The new offset may be out of range until the body's layout limits it. Flushing now applies it at
// once instead of on the next turn of the event loop.
void CListUI::Scroll(int dy) {
  auto* body = static_cast<ListBodyUI*>(m_pBody);
  body->SetScroll(body->GetScroll() + dy);
  NeedUpdate();
  if (m_pManager) m_pManager->FlushLayout();
}

void CListUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_SCROLLWHEEL) {
    auto* body = static_cast<ListBodyUI*>(m_pBody);
    // The wheel event ends here in either case, but lParam is set to 1 only when the rows are
    // taller than the view, even if they already stand at the end.
    if (body->ContentHeight() > body->VisibleHeight()) {
      Scroll(event.wParam ? kWheelStep : -kWheelStep);
      event.lParam = 1;
    }
    return;
  }
  CVerticalLayoutUI::DoEvent(event);
}

}  // namespace toolkit
