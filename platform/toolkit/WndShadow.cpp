/*
 * Keeps a separate Qt window behind a target window and paints a fading frame in it. CWndShadow
 * holds the settings; each setter that accepts its value stores it and calls Refresh, which hands
 * the whole set to the ShadowWidget if one exists. The widget filters the target's events and
 * recomputes its own geometry and visibility in Follow. Settings made before Create are kept and
 * applied when it attaches.
 */
#include "WndShadow.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include "WindowHost.h"
#include "WindowImplBase.h"

namespace toolkit {

// A translucent, click-through window that follows its target and paints a soft dark
// band around the target's rectangle.
class ShadowWidget : public QWidget {
 public:
  explicit ShadowWidget(QWidget* target) : QWidget(nullptr), m_target(target) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                   Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    target->installEventFilter(this);
  }
  ~ShadowWidget() override {
    // The QPointer turns null if the target is destroyed first, so the filter is removed only from
    // a living widget.
    if (m_target) m_target->removeEventFilter(this);
  }

  void Configure(int size, unsigned sharpness, unsigned darkness, POINT offset, DWORD color) {
    m_size = size;
    m_sharpness = sharpness;
    m_darkness = darkness;
    m_offset = offset;
    m_color = color;
    Follow();
    // A change of colour or darkness alone leaves the geometry as it was, so the repaint is
    // requested explicitly.
    update();
  }

  bool Active() const { return m_target && isVisible(); }

  // Position and visibility from the target.
  void Follow() {
    if (!m_target) return hide();
    QRect g = m_target->geometry();
    // A target at (100, 100) sized 200 by 100, with size 10 and offset (3, 3), gives a shadow at
    // (93, 93) sized 220 by 120.
    setGeometry(g.adjusted(-m_size, -m_size, m_size, m_size).translated(m_offset.x, m_offset.y));
    bool show =
        m_target->isVisible() && !m_target->isMinimized() && !m_target->isMaximized() && m_size > 0;
    if (show && !isVisible()) {
      QWidget::show();
      // Keep the window above its shadow (the offscreen platform cannot raise).
      if (QGuiApplication::platformName() != QLatin1String("offscreen")) m_target->raise();
    } else if (!show && isVisible()) {
      hide();
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_target) {
      switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
          Follow();
          break;
        default:
          break;
      }
    }
    return false;
  }

  void paintEvent(QPaintEvent*) override {
    if (m_size <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QRect inner = rect().adjusted(m_size, m_size, -m_size, -m_size);
    // Rings from the outside in, darker towards the window's edge; sharpness bends the
    // fall-off (0 is a hard edge, 20 a long soft one).
    const double exponent = 1.0 + m_sharpness / 4.0;
    for (int ring = m_size; ring >= 1; --ring) {
      double closeness = 1.0 - static_cast<double>(ring - 1) / m_size;
      // With size 10, darkness 200 and sharpness 5 the exponent is 2.25: the outermost ring gets
      // alpha 0, ring 5 gets 31 and ring 1, at closeness 1, gets 100, half the darkness.
      int alpha = static_cast<int>(m_darkness * std::pow(closeness, exponent) / 2.0);
      QColor color((m_color >> 16) & 0xFF, (m_color >> 8) & 0xFF, m_color & 0xFF,
                   std::clamp(alpha, 0, 255));
      QPainterPath path;
      path.addRoundedRect(QRectF(inner).adjusted(-ring, -ring, ring, ring), ring, ring);
      QPainterPath hole;
      // Cutting out the next smaller shape leaves a ring one pixel wide, so the translucent fills
      // do not pile up and the inner rectangle stays unpainted.
      hole.addRoundedRect(QRectF(inner).adjusted(-(ring - 1), -(ring - 1), ring - 1, ring - 1),
                          ring - 1, ring - 1);
      painter.fillPath(path.subtracted(hole), color);
    }
  }

 private:
  QPointer<QWidget> m_target;
  int m_size = 0;
  unsigned m_sharpness = 5;
  unsigned m_darkness = 200;
  POINT m_offset;
  DWORD m_color = 0;
};

CWndShadow::CWndShadow() = default;

CWndShadow::~CWndShadow() = default;

void CWndShadow::Create(HWND window) {
  // The old widget goes first, so a null window or one without a host simply detaches the shadow.
  m_widget.reset();
  if (!window || !window->GetHost()) return;
  // A Wayland client cannot place a window of its own beside another, so the shadow
  // would float apart from its window; there the compositor draws its own, or none.
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
  m_widget = std::make_unique<ShadowWidget>(window->GetHost());
  Refresh();
}

bool CWndShadow::SetSize(int size) {
  // A value out of range is refused and the old one stays; 0 is valid and hides the shadow.
  if (size < 0 || size > 20) return false;
  m_size = size;
  Refresh();
  return true;
}

bool CWndShadow::SetSharpness(unsigned sharpness) {
  if (sharpness > 20) return false;
  m_sharpness = sharpness;
  Refresh();
  return true;
}

bool CWndShadow::SetDarkness(unsigned darkness) {
  if (darkness > 255) return false;
  m_darkness = darkness;
  Refresh();
  return true;
}

bool CWndShadow::SetPosition(int x, int y) {
  if (x < -20 || x > 20 || y < -20 || y > 20) return false;
  m_offset = POINT{x, y};
  Refresh();
  return true;
}

bool CWndShadow::SetColor(DWORD rgb) {
  // Red sits in bits 16 to 23, as paintEvent reads it; the top byte is dropped, so 0xFF336699 is
  // stored as 0x336699.
  m_color = rgb & 0x00FFFFFFu;
  Refresh();
  return true;
}

RECT CWndShadow::GetShadowRect() const {
  if (!IsShown()) return RECT{};
  QRect g = m_widget->geometry();
  // QRect::right() is left + width - 1, so the exclusive edges are computed from the width and
  // height instead.
  return RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

bool CWndShadow::IsShown() const {
  return m_widget && m_widget->Active();
}

void CWndShadow::Refresh() {
  if (m_widget) m_widget->Configure(m_size, m_sharpness, m_darkness, m_offset, m_color);
}

}  // namespace toolkit
