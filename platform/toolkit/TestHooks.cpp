#include "TestHooks.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include "Control.h"
#include "HooksInternal.h"
#include "KeyMap.h"
#include "WindowHost.h"
#include "WindowImplBase.h"

namespace toolkit {

void SetModalHook(std::function<void(WindowImplBase&)> hook) {
  std::lock_guard lock(Hooks().mutex);
  Hooks().modal = std::move(hook);
}

void SetErrorBoxHook(
    std::function<void(const std::wstring& text, const std::wstring& caption)> hook) {
  std::lock_guard lock(Hooks().mutex);
  Hooks().errorBox = std::move(hook);
}

void SetAccessibilityEventHook(std::function<void(QObject* object, int event)> hook) {
  std::lock_guard lock(Hooks().mutex);
  Hooks().accessibilityEvent = std::move(hook);
}

namespace testing {
namespace {

// The widget that receives key presses: the focused native editor of this window, if
// Qt's focus is inside it, or the window itself.
QWidget* KeyTarget(WindowImplBase& window) {
  QWidget* host = window.GetHost();
  if (!host) return nullptr;
  QWidget* focus = QApplication::focusWidget();
  if (focus && focus->window() == host && focus != host) return focus;
  // Without window activation (offscreen), Qt's focus widget may be unset; the focus
  // proxy chain still names the widget that setFocus chose.
  QWidget* chosen = host->focusWidget();
  if (chosen && chosen->isVisible() && chosen->isEnabled()) return chosen;
  return host;
}

void SendMouse(QWidget* widget, QEvent::Type type, const QPoint& local, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
  QPointF global = widget->mapToGlobal(QPointF(local));
  QMouseEvent event(type, QPointF(local), QPointF(local), global, button, buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// The deepest visible widget at a window position that takes mouse input.
QWidget* WidgetAt(QWidget* host, const QPoint& at, QPoint& local) {
  QWidget* target = host->childAt(at);
  if (!target) target = host;
  local = target->mapFrom(host, at);
  return target;
}

void ClickButton(CControlUI* control, Qt::MouseButton button) {
  if (!control || !control->GetView()) return;
  QWidget* view = control->GetView();
  QWidget* host = view->window();
  RECT rc = control->GetPos();
  QPoint center((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  QPoint local;
  QPointer<QWidget> target = WidgetAt(host, center, local);
  SendMouse(target, QEvent::MouseButtonPress, local, button, button);
  if (target) SendMouse(target, QEvent::MouseButtonRelease, local, button, Qt::NoButton);
}

}  // namespace

void PressKey(WindowImplBase& window, WPARAM vk, const std::wstring& text, bool ctrl, bool shift) {
  const bool keypad = vk >= VK_NUMPAD0 && vk <= VK_DIVIDE;
  PressQtKey(window, QtKeyFromVirtualKey(vk), text, ctrl, shift, keypad);
}

void PressQtKey(WindowImplBase& window, int key, const std::wstring& text, bool ctrl, bool shift,
                bool keypad) {
  QPointer<QWidget> target = KeyTarget(window);
  if (!target) return;
  Qt::KeyboardModifiers modifiers;
  if (ctrl) modifiers |= Qt::ControlModifier;
  if (shift) modifiers |= Qt::ShiftModifier;
  if (keypad) modifiers |= Qt::KeypadModifier;
  QString qtext = QString::fromStdWString(text);
  QKeyEvent press(QEvent::KeyPress, key, modifiers, qtext);
  QApplication::sendEvent(target, &press);
  if (!target) return;
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, qtext);
  QApplication::sendEvent(target, &release);
}

void TypeText(WindowImplBase& window, const std::wstring& text) {
  for (wchar_t c : text) {
    WPARAM vk = 0;
    if (c >= L'a' && c <= L'z') vk = 0x41 + (c - L'a');
    if (c >= L'A' && c <= L'Z') vk = 0x41 + (c - L'A');
    if (c >= L'0' && c <= L'9') vk = c;
    if (c == L' ') vk = VK_SPACE;
    QPointer<QWidget> target = KeyTarget(window);
    if (!target) return;
    QKeyEvent press(QEvent::KeyPress, vk ? QtKeyFromVirtualKey(vk) : Qt::Key_unknown,
                    Qt::NoModifier, QString(QChar(c)));
    QApplication::sendEvent(target, &press);
  }
}

void Click(CControlUI* control) {
  ClickButton(control, Qt::LeftButton);
}

void RightClick(CControlUI* control) {
  ClickButton(control, Qt::RightButton);
}

void DragWindow(WindowImplBase& window, POINT from, POINT to) {
  QWidget* host = window.GetHost();
  if (!host) return;
  QPoint local;
  QPointer<QWidget> target = WidgetAt(host, QPoint(from.x, from.y), local);
  SendMouse(target, QEvent::MouseButtonPress, local, Qt::LeftButton, Qt::LeftButton);
  QPoint delta(to.x - from.x, to.y - from.y);
  if (target) {
    // The move is reported relative to the widget as it was when pressed.
    QPointF global = target->mapToGlobal(QPointF(local)) + QPointF(delta);
    QPointF moved = QPointF(local) + QPointF(delta);
    QMouseEvent move(QEvent::MouseMove, moved, moved, global, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &move);
  }
  if (target)
    SendMouse(target, QEvent::MouseButtonRelease, local + delta, Qt::LeftButton, Qt::NoButton);
}

void DoubleClickAt(WindowImplBase& window, POINT at) {
  QWidget* host = window.GetHost();
  if (!host) return;
  QPoint local;
  QPointer<QWidget> target = WidgetAt(host, QPoint(at.x, at.y), local);
  SendMouse(target, QEvent::MouseButtonPress, local, Qt::LeftButton, Qt::LeftButton);
  if (target) SendMouse(target, QEvent::MouseButtonRelease, local, Qt::LeftButton, Qt::NoButton);
  if (target) SendMouse(target, QEvent::MouseButtonDblClick, local, Qt::LeftButton, Qt::LeftButton);
  if (target) SendMouse(target, QEvent::MouseButtonRelease, local, Qt::LeftButton, Qt::NoButton);
}

void ProcessEvents() {
  for (int i = 0; i < 3; ++i) {
    QApplication::sendPostedEvents();
    QApplication::processEvents(QEventLoop::AllEvents);
  }
}

}  // namespace testing

}  // namespace toolkit
