#include "Render.h"

#include <QImage>
#include <QPainter>

#include "PaintManager.h"

namespace toolkit {

QColor ToColor(DWORD argb) {
  return QColor((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, (argb >> 24) & 0xFF);
}

QColor ToTextColor(DWORD argb) {
  return QColor((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

QRect ToQRect(const RECT& rc) {
  return QRect(rc.left, rc.top, rc.Width(), rc.Height());
}

bool PaintImage(QPainter& painter, const CPaintManagerUI* manager, const std::wstring& image,
                const QRect& area) {
  if (image.empty() || !manager) return false;
  ImageSpec spec = ParseImageSpec(image);
  if (spec.file.empty()) return false;
  const QImage& picture = manager->GetImage(spec.file);
  if (picture.isNull()) return false;
  QRect source = spec.hasSource ? ToQRect(spec.source).intersected(picture.rect()) : picture.rect();
  if (source.isEmpty()) return false;
  QRect dest = spec.hasDest ? ToQRect(spec.dest).translated(area.topLeft()) : area;
  if (dest.isEmpty()) return false;
  if (spec.mask) {
    // Pixels of the mask colour are see-through.
    QImage cell = picture.copy(source).convertToFormat(QImage::Format_ARGB32);
    const QRgb key = spec.mask & 0x00FFFFFFu;
    for (int y = 0; y < cell.height(); ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(cell.scanLine(y));
      for (int x = 0; x < cell.width(); ++x) {
        if ((line[x] & 0x00FFFFFFu) == key) line[x] = 0;
      }
    }
    painter.drawImage(dest, cell);
    return true;
  }
  painter.drawImage(dest, picture, source);
  return true;
}

}  // namespace toolkit
