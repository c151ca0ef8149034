// The top-level Qt widget of a window: paints the window background, turns key presses
// into the window's key path, and drags or resizes the frameless window by its caption
// band and size box: through the window system where it takes the request (a Wayland
// compositor, an X11 window manager), else by placing the window itself.
#pragma once

#include <string>

#include <QPoint>
#include <QRect>
#include <QWidget>

#include "WinTypes.h"

class QKeyEvent;

namespace toolkit {

class WindowImplBase;

// Modifier bits of a key event as DispatchKeyPress expects them.
int KeyModifiers(const QKeyEvent* event);
// The text a key press types: printable characters, backspace and carriage return.
std::wstring TypedText(const QKeyEvent* event, WPARAM vk);

class WindowHost : public QWidget {
 public:
  explicit WindowHost(WindowImplBase* window);
  WindowImplBase* Window() const { return m_window; }
  // The window object is going away; the widget stays inert until deleted.
  void Detach() { m_window = nullptr; }
  // Re-reads size limits and colours from the manager.
  void ApplyWindowAttributes();

 protected:
  void paintEvent(QPaintEvent* event) override;
  static void EndAfterFirstPaintIfAsked();
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  enum Edge { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };
  int SizeBoxEdges(const QPoint& at) const;
  bool InCaption(const QPoint& at) const;
  // Hands the move or resize that a press started to the window system; false when it
  // refuses (X11 without a window manager, the offscreen platform).
  bool StartSystemMoveOrResize();

  WindowImplBase* m_window;
  bool m_painted = false;
  int m_resizeEdges = 0;
  bool m_moving = false;
  QPoint m_pressGlobal;
  QRect m_startGeometry;
};

}  // namespace toolkit
