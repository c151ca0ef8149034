// render-icons OUTDIR: writes the program's icon, the skin's logo, as
// OUTDIR/SIZExSIZE/apps/MorvaneToolForWBF.png for each hicolor size.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "tools/skin/SkinPictures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: render-icons OUTDIR\n");
    return 2;
  }
  // Must come before QGuiApplication, which picks its platform plugin while being constructed;
  // offscreen needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QDir out(QString::fromLocal8Bit(argv[1]));
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    // Both %1 marks take the one argument, so 16 gives "16x16/apps".
    const QString folder = QStringLiteral("%1x%1/apps").arg(size);
    const QString file = out.filePath(folder + QStringLiteral("/MorvaneToolForWBF.png"));
    // The folder must exist before save, which does not create it.
    if (!out.mkpath(folder) || !skin::DrawLogo(size).save(file, "PNG")) {
      std::fprintf(stderr, "render-icons: cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
