// The QWidget that shows one control and turns Qt mouse input into control events.
#pragma once

#include <QWidget>

namespace toolkit {

class CControlUI;

class ControlView : public QWidget {
 public:
  explicit ControlView(CControlUI* owner);
  CControlUI* Owner() const { return m_owner; }
  // Interactive views take mouse input; the others pass it on to their parent (which,
  // at the bottom, is the window with its caption band and size box).
  void SetInteractive(bool interactive);
  void SetMouseAllowed(bool allowed);
  // Cuts the view loose from its control, which is going away; deleted later.
  void Detach();
  // Takes the view (and the views inside it) out of its window, still owned by its
  // control. Removing a subtree this way first spares each inner view a walk over the
  // whole window's focus chain when it is detached.
  void LeaveWindow();
  // Whether the view is inside a window (it waits outside any while its control is in
  // none).
  bool InWindow() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  bool TakesMouse() const;
  void Send(int type, const QPointF& localPos, long long wParam = 0);
  CControlUI* m_owner;
  bool m_interactive = false;
  bool m_mouseAllowed = true;
};

}  // namespace toolkit
