#include "ControlView.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "Control.h"

namespace toolkit {

namespace {

// Views out of any window wait under one hidden widget instead of being windows of
// their own: a widget made or left without a parent becomes a window, which costs Qt
// a window's set-up when it is made and again when it joins a real window.
QWidget* Waiting() {
  // One per application object, as widgets do not outlive theirs. It lasts as long as
  // the views that may wait in it, which end with the process at the latest.
  static QWidget* waiting = nullptr;
  static const QCoreApplication* forApplication = nullptr;
  if (waiting == nullptr || forApplication != QCoreApplication::instance()) {
    waiting = new QWidget;
    forApplication = QCoreApplication::instance();
  }
  return waiting;
}

}  // namespace

ControlView::ControlView(CControlUI* owner) : QWidget(Waiting()), m_owner(owner) {
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(false);
}

void ControlView::SetInteractive(bool interactive) {
  m_interactive = interactive;
}

void ControlView::SetMouseAllowed(bool allowed) {
  m_mouseAllowed = allowed;
}

void ControlView::Detach() {
  m_owner = nullptr;
  LeaveWindow();
  deleteLater();
}

bool ControlView::InWindow() const {
  return parentWidget() != nullptr && parentWidget() != Waiting();
}

void ControlView::LeaveWindow() {
  if (!InWindow()) return;
  hide();
  setParent(Waiting());
}

// Views that take no mouse input ignore it, so Qt hands it on to the parent widget.
// (Making them transparent for mouse events would hide their children as well.)
bool ControlView::TakesMouse() const {
  return m_owner && m_interactive && m_mouseAllowed;
}

void ControlView::paintEvent(QPaintEvent*) {
  if (!m_owner) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  m_owner->Paint(painter);
}

void ControlView::showEvent(QShowEvent*) {
  if (m_owner) m_owner->OnViewShown();
}

void ControlView::Send(int type, const QPointF& localPos, long long wParam) {
  if (!m_owner) return;
  TEventUI event;
  event.Type = type;
  event.pSender = m_owner;
  QPoint at = mapTo(window(), localPos.toPoint());
  event.ptMouse = POINT{at.x(), at.y()};
  event.wParam = static_cast<WPARAM>(wParam);
  m_owner->DoEvent(event);
}

// Handlers may destroy this view's control (a row removing itself on click), so each
// one stops touching `this` once the view is gone.
void ControlView::mousePressEvent(QMouseEvent* event) {
  if (!TakesMouse()) return event->ignore();
  if (event->button() == Qt::LeftButton) {
    Send(UIEVENT_BUTTONDOWN, event->position());
  } else if (event->button() == Qt::RightButton) {
    Send(UIEVENT_RBUTTONDOWN, event->position());
  }
  event->accept();
}

void ControlView::mouseReleaseEvent(QMouseEvent* event) {
  if (!TakesMouse()) return event->ignore();
  if (event->button() == Qt::LeftButton) {
    Send(UIEVENT_BUTTONUP, event->position(), rect().contains(event->position().toPoint()));
  } else if (event->button() == Qt::RightButton) {
    Send(UIEVENT_RBUTTONUP, event->position(), rect().contains(event->position().toPoint()));
  }
  event->accept();
}

void ControlView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!TakesMouse()) return event->ignore();
  // The second press of a double click acts as a press of its own.
  if (event->button() == Qt::LeftButton) Send(UIEVENT_BUTTONDOWN, event->position());
  event->accept();
}

void ControlView::mouseMoveEvent(QMouseEvent* event) {
  if (!TakesMouse()) return event->ignore();
  Send(UIEVENT_MOUSEMOVE, event->position());
  event->accept();
}

void ControlView::enterEvent(QEnterEvent* event) {
  if (TakesMouse()) Send(UIEVENT_MOUSEENTER, event->position());
}

void ControlView::leaveEvent(QEvent*) {
  if (TakesMouse()) Send(UIEVENT_MOUSELEAVE, QPointF());
}

void ControlView::wheelEvent(QWheelEvent* event) {
  if (!m_owner) return event->ignore();
  TEventUI ui;
  ui.Type = UIEVENT_SCROLLWHEEL;
  ui.pSender = m_owner;
  ui.wParam = event->angleDelta().y() > 0 ? 0 : 1;  // 0 up, 1 down
  ui.lParam = 0;
  m_owner->DoEvent(ui);
  // lParam set to 1 by a control that scrolled; otherwise let the parent try.
  if (ui.lParam)
    event->accept();
  else
    event->ignore();
}

}  // namespace toolkit
