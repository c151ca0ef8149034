#include "WindowHost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include "KeyMap.h"
#include "Render.h"
#include "WindowImplBase.h"

namespace toolkit {

int KeyModifiers(const QKeyEvent* event) {
  int modifiers = 0;
  if (event->modifiers() & Qt::ControlModifier) modifiers |= 1;
  if (event->modifiers() & Qt::ShiftModifier) modifiers |= 2;
  if (event->modifiers() & Qt::AltModifier) modifiers |= 4;
  return modifiers;
}

std::wstring TypedText(const QKeyEvent* event, WPARAM vk) {
  if (vk == VK_BACK) return L"\b";
  if (vk == VK_RETURN) return L"\r";
  std::wstring text;
  for (wchar_t c : event->text().toStdWString()) {
    // Control characters (Ctrl+letter and the like) type nothing.
    if (c >= 0x20 && c != 0x7F) text.push_back(c);
  }
  return text;
}

WindowHost::WindowHost(WindowImplBase* window) : QWidget(nullptr), m_window(window) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_DeleteOnClose, false);
}

void WindowHost::ApplyWindowAttributes() {
  if (!m_window) return;
  CPaintManagerUI& pm = m_window->GetPaintManager();
  SIZE minInfo = pm.GetMinInfo();
  SIZE maxInfo = pm.GetMaxInfo();
  setMinimumSize(std::max(0, minInfo.cx), std::max(0, minInfo.cy));
  setMaximumSize(maxInfo.cx > 0 ? maxInfo.cx : QWIDGETSIZE_MAX,
                 maxInfo.cy > 0 ? maxInfo.cy : QWIDGETSIZE_MAX);
  update();
}

void WindowHost::paintEvent(QPaintEvent*) {
  if (!m_window) return;
  CPaintManagerUI& pm = m_window->GetPaintManager();
  QPainter painter(this);
  if (pm.GetWindowBkColor()) painter.fillRect(rect(), ToColor(pm.GetWindowBkColor()));
  PaintImage(painter, &pm, pm.GetWindowBkImage(), rect());
  EndAfterFirstPaintIfAsked();
  if (m_painted) return;
  m_painted = true;
  // Posted, so that it runs once this paint pass (the controls inside included) is done;
  // after the end that EndAfterFirstPaintIfAsked may have posted just before, so that
  // work kept for after the first paint stays out of the start-up figures.
  QTimer::singleShot(0, this, [this] {
    if (m_window && !m_window->IsClosed()) m_window->OnFirstPaint();
  });
}

// Start-up benchmarks time a run up to the first painted window: with
// MORVANE_EXIT_AFTER_FIRST_PAINT set, the process ends once the paint pass that began
// here (the controls inside included) is done.
void WindowHost::EndAfterFirstPaintIfAsked() {
  static const bool asked = qEnvironmentVariableIsSet("MORVANE_EXIT_AFTER_FIRST_PAINT");
  static bool scheduled = false;
  if (!asked || scheduled) return;
  scheduled = true;
  QTimer::singleShot(0, [] {
    std::fflush(nullptr);
    std::_Exit(0);
  });
}

void WindowHost::keyPressEvent(QKeyEvent* event) {
  event->accept();
  if (!m_window) return;
  WPARAM vk = VirtualKeyFromQt(event->key(), event->modifiers().testFlag(Qt::KeypadModifier));
  m_window->DispatchKeyPress(vk, event->key(), KeyModifiers(event), TypedText(event, vk));
}

int WindowHost::SizeBoxEdges(const QPoint& at) const {
  if (!m_window || isMaximized()) return 0;
  RECT box = m_window->GetPaintManager().GetSizeBox();
  int edges = 0;
  if (box.left > 0 && at.x() < box.left) edges |= kLeft;
  if (box.right > 0 && at.x() >= width() - box.right) edges |= kRight;
  if (box.top > 0 && at.y() < box.top) edges |= kTop;
  if (box.bottom > 0 && at.y() >= height() - box.bottom) edges |= kBottom;
  return edges;
}

// The band runs from `left` to width - `right`, and from `top` down to `bottom`.
bool WindowHost::InCaption(const QPoint& at) const {
  if (!m_window) return false;
  RECT band = m_window->GetPaintManager().GetCaptionRect();
  return at.x() >= band.left && at.x() < width() - band.right && at.y() >= band.top &&
         at.y() < band.bottom;
}

// Presses that reach the window itself landed where no control takes the mouse.
void WindowHost::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  QPoint at = event->position().toPoint();
  m_pressGlobal = event->globalPosition().toPoint();
  m_startGeometry = geometry();
  m_resizeEdges = SizeBoxEdges(at);
  m_moving = m_resizeEdges == 0 && InCaption(at);
  if ((m_moving || m_resizeEdges != 0) && StartSystemMoveOrResize()) {
    m_moving = false;
    m_resizeEdges = 0;
  }
}

// A Wayland client may not place its window and does not even learn where it is: only
// the compositor can move or resize it, on the press that started the drag. Elsewhere a
// window manager does it as well, with its own snapping and limits.
bool WindowHost::StartSystemMoveOrResize() {
  QWindow* handle = windowHandle();
  if (handle == nullptr) return false;
  if (m_moving) return handle->startSystemMove();
  Qt::Edges edges;
  if (m_resizeEdges & kLeft) edges |= Qt::LeftEdge;
  if (m_resizeEdges & kTop) edges |= Qt::TopEdge;
  if (m_resizeEdges & kRight) edges |= Qt::RightEdge;
  if (m_resizeEdges & kBottom) edges |= Qt::BottomEdge;
  return handle->startSystemResize(edges);
}

void WindowHost::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  QPoint delta = event->globalPosition().toPoint() - m_pressGlobal;
  if (m_moving) {
    move(m_startGeometry.topLeft() + delta);
    return;
  }
  if (!m_resizeEdges) return;
  QRect g = m_startGeometry;
  if (m_resizeEdges & kLeft)
    g.setLeft(std::min(g.left() + delta.x(), g.right() + 1 - minimumWidth()));
  if (m_resizeEdges & kRight) g.setRight(g.right() + delta.x());
  if (m_resizeEdges & kTop)
    g.setTop(std::min(g.top() + delta.y(), g.bottom() + 1 - minimumHeight()));
  if (m_resizeEdges & kBottom) g.setBottom(g.bottom() + delta.y());
  g.setWidth(std::clamp(g.width(), std::max(1, minimumWidth()), maximumWidth()));
  g.setHeight(std::clamp(g.height(), std::max(1, minimumHeight()), maximumHeight()));
  setGeometry(g);
}

void WindowHost::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  m_moving = false;
  m_resizeEdges = 0;
}

void WindowHost::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  if (m_window && event->button() == Qt::LeftButton && InCaption(event->position().toPoint()))
    m_window->OnCaptionDoubleClick();
}

void WindowHost::closeEvent(QCloseEvent* event) {
  // A close from outside (window manager, Alt+F4) becomes a close request with code 0;
  // the window decides and hides itself.
  event->ignore();
  if (m_window && !m_window->IsClosed()) m_window->HandleCloseRequest(0);
}

void WindowHost::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && m_window && !isActiveWindow() && isVisible())
    m_window->OnDeactivated();
}

void WindowHost::resizeEvent(QResizeEvent*) {
  if (!m_window) return;
  m_window->GetPaintManager().NeedUpdate();
  m_window->GetPaintManager().FlushLayout();
}

// Tab is handled by the window's own key path, not by Qt's focus chain.
bool WindowHost::focusNextPrevChild(bool) {
  return false;
}

}  // namespace toolkit
