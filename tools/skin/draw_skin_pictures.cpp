// skin-draw OUTDIR: writes every picture of the skin archive into OUTDIR.
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

#include "tools/skin/SkinPictures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: skin-draw OUTDIR\n");
    return 2;
  }
  // The build runs without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt reads the platform variable while this object is built, and drawing needs the object alive.
  QGuiApplication app(argc, argv);
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "skin-draw: cannot create %s\n", argv[1]);
    return 1;
  }
  for (const skin::Picture& picture : skin::DrawAllPictures()) {
    QFile file(out.filePath(picture.name));
    // Empty bytes are refused before the file is opened, so no empty picture is left behind. The
    // first failure ends the run; pictures written earlier stay in the folder.
    if (picture.bytes.isEmpty() || !file.open(QIODevice::WriteOnly) ||
        file.write(picture.bytes) != picture.bytes.size()) {
      std::fprintf(stderr, "skin-draw: cannot write %s\n", qPrintable(picture.name));
      return 1;
    }
  }
  return 0;
}
