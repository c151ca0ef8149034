// The yardstick of the start-up figure: a bare Qt window of the management window's
// size that paints its background, built with the same flags as the tool. With
// MORVANE_EXIT_AFTER_FIRST_PAINT set it ends after its first paint, as the tool does.
// With --text it also draws one line of Chinese text, which loads the font database and
// the CJK face as the tool's first paint in its default language does.
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

class BareWindow : public QWidget {
 public:
  explicit BareWindow(bool withText) : m_withText(withText) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xF0, 0xF0, 0xF0));
    if (m_withText) painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("密码管理"));
    static bool scheduled = false;
    if (scheduled || !qEnvironmentVariableIsSet("MORVANE_EXIT_AFTER_FIRST_PAINT")) return;
    scheduled = true;
    QTimer::singleShot(0, [] {
      std::fflush(nullptr);
      std::_Exit(0);
    });
  }

 private:
  bool m_withText;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  BareWindow window(argc > 1 && QString::fromLocal8Bit(argv[1]) == QStringLiteral("--text"));
  window.setWindowTitle(QStringLiteral("bare"));
  window.resize(500, 449);
  window.show();
  return application.exec();
}
