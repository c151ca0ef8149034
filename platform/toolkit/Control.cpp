/*
 * Gives a control its stored state, its placement and its default drawing. Setters for the look
 * store a value and ask the view to repaint, while setters for size and place ask the manager for
 * a new layout, whose result arrives through SetPos. SetAttribute maps layout strings onto those
 * same setters. Paint then reads the stored state in coordinates that start at the control's own
 * corner. A control without a manager still keeps its values, but its layout requests, focus
 * requests and notifications go nowhere.
 */
#include "Control.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include "Accessibility.h"
#include "Attributes.h"
#include "Container.h"
#include "ControlView.h"
#include "PaintManager.h"
#include "Render.h"
#include "WindowHost.h"

namespace toolkit {

// The view exists from construction on, so setters can use m_pView without a null check. It starts
// hidden because a QWidget shown without a parent would open as a window of its own.
CControlUI::CControlUI() : m_pView(new ControlView(this)) {
  m_pView->hide();
}

CControlUI::~CControlUI() {
  // Derived parts are already destroyed here, so a virtual call made on this control during the
  // release reaches the CControlUI version.
  if (m_pManager) m_pManager->ReleaseControl(this);
  // The view may be in the middle of delivering one of its own events (a row that
  // removes itself on a click), so it is cut loose now and deleted later.
  auto* view = static_cast<ControlView*>(m_pView);
  view->Detach();
}

// Picks the widget that will hold the view: the parent's child host if there is a parent, the
// manager's host if this control is the root, otherwise none, in which case the view leaves the
// window.
void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent) {
  // Must come before m_pManager is overwritten, since that is the pointer through which the old
  // manager is reached. A move to another parent under the same manager releases nothing.
  if (m_pManager && m_pManager != manager) m_pManager->ReleaseControl(this);
  m_pManager = manager;
  m_pParent = parent;
  QWidget* host = nullptr;
  if (parent) {
    host = parent->GetChildHost();
  } else if (manager && manager->GetRoot() == this) {
    host = manager->GetHost();
  }
  // Qt hides a widget when its parent changes, so SyncViewVisibility has to run after this to
  // bring the view back.
  if (host && m_pView->parentWidget() != host) m_pView->setParent(host);
  if (!host) static_cast<ControlView*>(m_pView)->LeaveWindow();
  SyncViewVisibility();
}

void CControlUI::SetName(const std::wstring& name) {
  m_sName = name;
  AccessibleNameChanged(this, false);
}

void CControlUI::SetText(const std::wstring& text) {
  // Setting the same text again costs neither a repaint nor an accessibility call.
  if (m_sText == text) return;
  m_sText = text;
  Invalidate();
  AccessibleNameChanged(this, true);
}

void CControlUI::SetToolTip(const std::wstring& tip) {
  m_sToolTip = tip;
  m_pView->setToolTip(QString::fromStdWString(tip));
  AccessibleNameChanged(this, false);
}

void CControlUI::SetAccessibleName(const std::wstring& name) {
  m_sAccessibleName = name;
  AccessibleNameChanged(this, false);
}

void CControlUI::SetFont(int id) {
  m_iFont = id;
  Invalidate();
}

void CControlUI::SetTextColor(DWORD argb) {
  m_dwTextColor = argb;
  Invalidate();
}

void CControlUI::SetDisabledTextColor(DWORD argb) {
  m_dwDisabledTextColor = argb;
  Invalidate();
}

void CControlUI::SetTextStyle(UINT style) {
  m_uTextStyle = style;
  Invalidate();
}

void CControlUI::SetTextPadding(const RECT& rc) {
  m_rcTextPadding = rc;
  Invalidate();
}

void CControlUI::SetBkColor(DWORD argb) {
  m_dwBackColor = argb;
  Invalidate();
}

void CControlUI::SetBkColor2(DWORD argb) {
  m_dwBackColor2 = argb;
  Invalidate();
}

void CControlUI::SetBkImage(const std::wstring& image) {
  m_sBkImage = image;
  Invalidate();
}

void CControlUI::SetForeImage(const std::wstring& image) {
  m_sForeImage = image;
  Invalidate();
}

void CControlUI::SetBorderSize(int width) {
  SetBorderSize(RECT{width, width, width, width});
}

void CControlUI::SetBorderSize(const RECT& widths) {
  m_rcBorderSize = widths;
  Invalidate();
}

void CControlUI::SetBorderColor(DWORD argb) {
  m_dwBorderColor = argb;
  Invalidate();
}

void CControlUI::SetFocusBorderColor(DWORD argb) {
  m_dwFocusBorderColor = argb;
  Invalidate();
}

void CControlUI::SetBorderRound(SIZE round) {
  m_cxyBorderRound = round;
  Invalidate();
}

// Climbs to the root, asking at each step whether the container above shows the control reached.
// For a label on an unselected tab page, the label passes its own test, but the page then fails
// ShowsChild and the answer is false.
bool CControlUI::IsVisible() const {
  for (const CControlUI* c = this; c; c = c->m_pParent) {
    if (!c->m_bVisible) return false;
    auto* container = dynamic_cast<const CContainerUI*>(c->m_pParent);
    if (container && !container->ShowsChild(c)) return false;
  }
  return true;
}

void CControlUI::SetVisible(bool visible) {
  if (m_bVisible == visible) return;
  if (!visible && m_pManager) {
    // A hidden control cannot keep the keyboard focus.
    for (CControlUI* f = m_pManager->GetFocus(); f; f = f->m_pParent) {
      // The walk starts at the focused control and goes up, so hiding a panel also takes the focus
      // from an edit field nested inside it.
      if (f == this) {
        m_pManager->SetFocus(nullptr);
        break;
      }
    }
  }
  m_bVisible = visible;
  SyncViewVisibility();
  NeedParentUpdate();
  if (visible) AccessibleShown(this);
}

// Looks only at the control's own flag, the window state and the direct container. Hidden
// ancestors need no test here because Qt keeps a child widget off screen while its parent widget
// is hidden.
void CControlUI::SyncViewVisibility() {
  bool shown = m_bVisible && static_cast<ControlView*>(m_pView)->InWindow();
  if (shown) {
    auto* container = dynamic_cast<CContainerUI*>(m_pParent);
    if (container && !container->ShowsChild(this)) shown = false;
  }
  m_pView->setVisible(shown);
}

void CControlUI::SetEnabled(bool enabled) {
  if (m_bEnabled == enabled) return;
  m_bEnabled = enabled;
  Invalidate();
}

void CControlUI::SetMouseEnabled(bool enabled) {
  m_bMouseEnabled = enabled;
  static_cast<ControlView*>(m_pView)->SetMouseAllowed(enabled);
}

// Only passes the request on; m_bFocused changes when DoEvent receives the focus event.
void CControlUI::SetFocus() {
  if (m_pManager) m_pManager->SetFocus(this);
}

RECT CControlUI::GetPos() const {
  // Pending layout is run first, so a caller that has just changed a width reads the resulting
  // rectangle and not the previous one.
  if (m_pManager) m_pManager->FlushLayout();
  return m_rcItem;
}

void CControlUI::SetFloat(bool floating) {
  m_bFloat = floating;
  NeedParentUpdate();
}

void CControlUI::SetFixedXY(SIZE xy) {
  m_cXY = xy;
  NeedParentUpdate();
}

void CControlUI::SetFixedWidth(int cx) {
  // Negative values become 0, which layout reads as "not fixed", so -5 has the same effect as 0.
  m_cxyFixed.cx = cx < 0 ? 0 : cx;
  NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int cy) {
  m_cxyFixed.cy = cy < 0 ? 0 : cy;
  NeedParentUpdate();
}

void CControlUI::SetMinWidth(int cx) {
  m_cxyMin.cx = cx < 0 ? 0 : cx;
  NeedParentUpdate();
}

void CControlUI::SetMaxWidth(int cx) {
  m_cxyMax.cx = cx < 0 ? 0 : cx;
  NeedParentUpdate();
}

void CControlUI::SetMinHeight(int cy) {
  m_cxyMin.cy = cy < 0 ? 0 : cy;
  NeedParentUpdate();
}

void CControlUI::SetMaxHeight(int cy) {
  m_cxyMax.cy = cy < 0 ? 0 : cy;
  NeedParentUpdate();
}

void CControlUI::SetPadding(const RECT& rc) {
  m_rcPadding = rc;
  NeedParentUpdate();
}

// Names are matched exactly, including case. Values go through the public setters, so an attribute
// has the same side effects as a call from code.
void CControlUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"name") {
    SetName(value);
  } else if (name == L"text") {
    SetText(value);
  } else if (name == L"accname") {
    SetAccessibleName(value);
  } else if (name == L"tooltip") {
    SetToolTip(value);
  } else if (name == L"pos") {
    // Carries position and size together: a rectangle of 10,20,110,50 gives x,y 10,20 and a fixed
    // size of 100 by 30. A right or bottom edge not beyond its opposite edge leaves that dimension
    // at 0, meaning not fixed. A width or height applied afterwards replaces the size set here.
    RECT rc = ParseRect(value);
    m_cXY = SIZE{rc.left, rc.top};
    m_cxyFixed.cx = rc.right > rc.left ? rc.right - rc.left : 0;
    m_cxyFixed.cy = rc.bottom > rc.top ? rc.bottom - rc.top : 0;
    NeedParentUpdate();
  } else if (name == L"float") {
    SetFloat(ParseBool(value));
  } else if (name == L"width") {
    SetFixedWidth(ParseInt(value));
  } else if (name == L"height") {
    SetFixedHeight(ParseInt(value));
  } else if (name == L"minwidth") {
    SetMinWidth(ParseInt(value));
  } else if (name == L"maxwidth") {
    SetMaxWidth(ParseInt(value));
  } else if (name == L"minheight") {
    SetMinHeight(ParseInt(value));
  } else if (name == L"maxheight") {
    SetMaxHeight(ParseInt(value));
  } else if (name == L"padding") {
    SetPadding(ParseRect(value));
  } else if (name == L"bkcolor") {
    SetBkColor(ParseColor(value));
  } else if (name == L"bkcolor2") {
    SetBkColor2(ParseColor(value));
  } else if (name == L"bkimage") {
    SetBkImage(value);
  } else if (name == L"foreimage") {
    SetForeImage(value);
  } else if (name == L"bordersize") {
    // A comma selects the form with separate sides; a single number such as 2 gives all four sides
    // that width.
    if (value.find(L',') == std::wstring::npos)
      SetBorderSize(ParseInt(value));
    else
      SetBorderSize(ParseRect(value));
  } else if (name == L"bordercolor") {
    SetBorderColor(ParseColor(value));
  } else if (name == L"focusbordercolor") {
    SetFocusBorderColor(ParseColor(value));
  } else if (name == L"borderround") {
    SetBorderRound(ParseSize(value));
  } else if (name == L"textcolor") {
    SetTextColor(ParseColor(value));
  } else if (name == L"disabledtextcolor") {
    SetDisabledTextColor(ParseColor(value));
  } else if (name == L"font") {
    SetFont(ParseInt(value));
  } else if (name == L"align") {
    SetTextStyle(ParseAlign(value, m_uTextStyle));
  } else if (name == L"textpadding") {
    SetTextPadding(ParseRect(value));
  } else if (name == L"visible") {
    SetVisible(ParseBool(value));
  } else if (name == L"enabled") {
    SetEnabled(ParseBool(value));
  } else if (name == L"mouse") {
    SetMouseEnabled(ParseBool(value));
  } else if (name == L"keyboard") {
    SetKeyboardEnabled(ParseBool(value));
  } else if (name == L"userdata") {
    SetUserData(value);
  } else if (name == L"tag") {
    SetTag(static_cast<UINT_PTR>(ParseInt(value)));
  }
}

void CControlUI::ApplyAttributeList(const std::wstring& list) {
  // SetAttribute is virtual, so names added by a derived class work in lists too. Pairs are
  // applied one after another, and a later one can override an earlier one.
  for (const auto& [name, value] : ParseAttributeList(list)) SetAttribute(name, value);
}

void CControlUI::Invalidate() {
  // QWidget::update only schedules a paint, so several setters called in a row normally end in one
  // repaint.
  m_pView->update();
}

void CControlUI::NeedUpdate() {
  if (m_pManager) m_pManager->NeedUpdate();
}

// The manager's request names no control, so asking for the container's layout is the same call as
// asking for the control's own.
void CControlUI::NeedParentUpdate() {
  NeedUpdate();
}

// Focus events maintain m_bFocused, which PaintBorder reads to choose its colour. Wheel events
// climb from parent to parent until an override uses them or the root is reached; other types are
// dropped here.
void CControlUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_SETFOCUS:
      m_bFocused = true;
      Invalidate();
      break;
    case UIEVENT_KILLFOCUS:
      m_bFocused = false;
      Invalidate();
      break;
    case UIEVENT_SCROLLWHEEL:
      if (m_pParent) m_pParent->DoEvent(event);
      break;
    default:
      break;
  }
}

// Ignores the space offered and reports the fixed size.
SIZE CControlUI::EstimateSize(SIZE) {
  return m_cxyFixed;
}

// Turns window coordinates into coordinates of the parent's child host. With rc 110,60,210,90 and
// an origin of 100,50, the view sits at 10,10 and measures 100 by 30. The origin comes from the
// parent's own rectangle by default, so a parent must be placed before its children. A negative
// size becomes 0 for the view, while m_rcItem keeps rc as given.
void CControlUI::SetPos(const RECT& rc) {
  m_rcItem = rc;
  POINT origin;
  if (m_pParent) origin = m_pParent->GetChildOrigin();
  m_pView->setGeometry(rc.left - origin.x, rc.top - origin.y, rc.Width() > 0 ? rc.Width() : 0,
                       rc.Height() > 0 ? rc.Height() : 0);
}

RECT CControlUI::LocalRect() const {
  return RECT{0, 0, m_rcItem.Width(), m_rcItem.Height()};
}

QRect CControlUI::EditorArea() const {
  const RECT local = LocalRect();
  const int border = std::max({m_rcBorderSize.left, m_rcBorderSize.top, 0});
  // For a control of 100 by 30 with text padding 5,2,5,2 and a border of 1, the area starts at 6,3
  // and measures 88 by 24.
  const QRect area(local.left + m_rcTextPadding.left + border,
                   local.top + m_rcTextPadding.top + border,
                   local.Width() - m_rcTextPadding.left - m_rcTextPadding.right - 2 * border,
                   local.Height() - m_rcTextPadding.top - m_rcTextPadding.bottom - 2 * border);
  return area.width() > 0 && area.height() > 0 ? area : QRect();
}

void CControlUI::Paint(QPainter& painter) {
  PaintBkColor(painter);
  PaintBkImage(painter);
  PaintStatusImage(painter);
  PaintText(painter);
  PaintBorder(painter);
}

namespace {

// The round size is the full width and height of the corner ellipse, while Qt wants radii: 8,8
// gives a radius of 4.
QPainterPath RoundedPath(const QRectF& rect, SIZE round) {
  QPainterPath path;
  path.addRoundedRect(rect, round.cx / 2.0, round.cy / 2.0);
  return path;
}

}  // namespace

void CControlUI::PaintBkColor(QPainter& painter) {
  // The second colour counts only together with the first; set alone, it paints nothing.
  if (!m_dwBackColor) return;
  QRect area = ToQRect(LocalRect());
  QBrush brush(ToColor(m_dwBackColor));
  if (m_dwBackColor2) {
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, ToColor(m_dwBackColor));
    gradient.setColorAt(1, ToColor(m_dwBackColor2));
    brush = QBrush(gradient);
  }
  if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0) {
    // Saving and restoring keeps antialiasing from carrying over into the drawing steps that
    // follow.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(RoundedPath(area, m_cxyBorderRound), brush);
    painter.restore();
  } else {
    painter.fillRect(area, brush);
  }
}

void CControlUI::PaintBkImage(QPainter& painter) {
  DrawImage(painter, m_sBkImage);
}

void CControlUI::PaintStatusImage(QPainter& painter) {
  DrawImage(painter, m_sForeImage);
}

void CControlUI::PaintText(QPainter& painter) {
  DrawText(painter, m_sText, ResolveTextColor());
}

void CControlUI::PaintBorder(QPainter& painter) {
  // The focus colour applies only if one is set; otherwise a focused control keeps its normal
  // border colour. The widths are the same in both states.
  DWORD color = (m_bFocused && m_dwFocusBorderColor) ? m_dwFocusBorderColor : m_dwBorderColor;
  const RECT& b = m_rcBorderSize;
  if (!color || (b.left <= 0 && b.top <= 0 && b.right <= 0 && b.bottom <= 0)) return;
  QRect area = ToQRect(LocalRect());
  QColor qcolor = ToColor(color);
  // A rounded border is one stroke of a single pen, so it needs equal widths. With unequal sides
  // the border is drawn as straight bars, even if a corner size is set.
  bool uniform = b.left == b.top && b.top == b.right && b.right == b.bottom;
  if (uniform && (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0)) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(qcolor, b.left);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the path moves inwards by half the width. With a width of 2
    // it is inset by 1 and the stroke covers 0 to 2; without the inset, the outer half would fall
    // outside the view.
    qreal half = b.left / 2.0;
    painter.drawPath(
        RoundedPath(QRectF(area).adjusted(half, half, -half, -half), m_cxyBorderRound));
    painter.restore();
    return;
  }
  if (b.left > 0) painter.fillRect(QRect(0, 0, b.left, area.height()), qcolor);
  if (b.top > 0) painter.fillRect(QRect(0, 0, area.width(), b.top), qcolor);
  if (b.right > 0)
    painter.fillRect(QRect(area.width() - b.right, 0, b.right, area.height()), qcolor);
  if (b.bottom > 0)
    painter.fillRect(QRect(0, area.height() - b.bottom, area.width(), b.bottom), qcolor);
}

bool CControlUI::DrawImage(QPainter& painter, const std::wstring& image) {
  return PaintImage(painter, m_pManager, image, ToQRect(LocalRect()));
}

// The order is the control's own colour, the manager's default, then a fixed colour for a control
// without a manager. A disabled control without a disabled colour skips m_dwTextColor and goes
// straight to the defaults.
DWORD CControlUI::ResolveTextColor() const {
  if (!m_bEnabled) {
    if (m_dwDisabledTextColor) return m_dwDisabledTextColor;
    return m_pManager ? m_pManager->GetDefaultDisabledColor() : 0xFFA7A6AA;
  }
  if (m_dwTextColor) return m_dwTextColor;
  return m_pManager ? m_pManager->GetDefaultFontColor() : 0xFF000000;
}

void CControlUI::DrawText(QPainter& painter, const std::wstring& text, DWORD argb) {
  if (text.empty()) return;
  RECT local = LocalRect();
  QRect area(local.left + m_rcTextPadding.left, local.top + m_rcTextPadding.top,
             local.Width() - m_rcTextPadding.left - m_rcTextPadding.right,
             local.Height() - m_rcTextPadding.top - m_rcTextPadding.bottom);
  if (area.width() <= 0 || area.height() <= 0) return;
  int flags = 0;
  // Centre wins if both centre and right are set. DT_LEFT and DT_TOP are 0 and cannot be tested as
  // bits, so left and top are what remains when no other flag is present.
  if (m_uTextStyle & DT_CENTER)
    flags |= Qt::AlignHCenter;
  else if (m_uTextStyle & DT_RIGHT)
    flags |= Qt::AlignRight;
  else
    flags |= Qt::AlignLeft;
  if (m_uTextStyle & DT_VCENTER)
    flags |= Qt::AlignVCenter;
  else if (m_uTextStyle & DT_BOTTOM)
    flags |= Qt::AlignBottom;
  else
    flags |= Qt::AlignTop;
  if (m_uTextStyle & DT_WORDBREAK) flags |= Qt::TextWordWrap;
  painter.save();
  painter.setClipRect(area);
  const QString qtext = QString::fromStdWString(text);
  // The font is fitted to the area first, and the measurements below must use this fitted font,
  // not the one the manager returned.
  const QFont font = FitFontToArea(m_pManager ? m_pManager->GetDrawingFont(m_iFont) : QFont(),
                                   qtext, area.size(), (flags & Qt::TextWordWrap) != 0);
  painter.setFont(font);
  painter.setPen(ToTextColor(argb));
  const QFontMetrics metrics(font);
  // Text that may wrap but already fits the width counts as one line, so it can also take the ink
  // placement below.
  const bool oneLine =
      !(flags & Qt::TextWordWrap) || metrics.horizontalAdvance(qtext) <= area.width();
  if (!oneLine || metrics.height() <= area.height()) {
    painter.drawText(area, flags, qtext);
  } else {
    // A face whose line box is taller than the area (CJK faces have generous line
    // spacing) would lose the glyphs' tops or bottoms: place the glyphs' ink instead.
    const QRect ink = metrics.tightBoundingRect(qtext);
    const int advance = metrics.horizontalAdvance(qtext);
    int x = area.left();
    if (flags & Qt::AlignHCenter) x += (area.width() - advance) / 2;
    if (flags & Qt::AlignRight) x += area.width() - advance;
    // Centres the ink by default. Top and bottom alignment apply only if the ink fits; ink taller
    // than the area stays centred, so the loss is shared between both edges.
    int inkTop = area.top() + (area.height() - ink.height()) / 2;
    if ((flags & Qt::AlignTop) && ink.height() <= area.height()) inkTop = area.top();
    if ((flags & Qt::AlignBottom) && ink.height() <= area.height())
      inkTop = area.top() + area.height() - ink.height();
    // Drawing at a point sets the baseline, and ink.top() is measured from it, normally as a
    // negative number. With an area 12 high starting at 0, and ink 10 high with its top at -10,
    // inkTop is 1 and the baseline 11, so the ink covers 1 to 11.
    painter.drawText(QPoint(x, inkTop - ink.top()), qtext);
  }
  painter.restore();
}

void CControlUI::Notify(const std::wstring& type, WPARAM wParam, LPARAM lParam) {
  if (m_pManager) m_pManager->SendNotify(this, type, wParam, lParam);
}

}  // namespace toolkit
