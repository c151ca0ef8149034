/*
 * Turns packed ARGB colours and toolkit rectangles into Qt ones, paints skin pictures, and shrinks
 * fonts until a text fits. PaintImage parses the image attribute, takes the decoded picture from
 * the manager and draws one cell of it. FitFontToArea steps through sizes, asking TextFitsArea
 * about each, with FitFloorPixelSize as the lower limit.
 */
#include "Render.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>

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
  // A zero mask means no mask. The masking works on a copy of the cell, because the picture
  // belongs to the manager's cache.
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

bool TextFitsArea(const QFont& font, const QString& text, const QSize& area, bool wrap) {
  const QFontMetrics metrics(font);
  const int advance = metrics.horizontalAdvance(text);
  // One line is placed by its glyphs' ink, so the ink alone has to fit.
  if (advance <= area.width()) return metrics.tightBoundingRect(text).height() <= area.height();
  if (!wrap) return false;
  const QRect block =
      metrics.boundingRect(QRect(0, 0, area.width(), 100000), Qt::TextWordWrap, text);
  // Word wrap does not break a single long word, so the width has to be checked too.
  return block.width() <= area.width() && block.height() <= area.height();
}

int FitFloorPixelSize(int pixelSize) {
  constexpr int kReadable = 11;
  // Three fifths of the size but at least 11, and never above the size itself: 30 gives 18, 14
  // gives 11, 9 stays 9.
  return std::min(pixelSize, std::max(kReadable, pixelSize * 3 / 5));
}

QFont FitFontToArea(const QFont& font, const QString& text, const QSize& area, bool wrap) {
  if (font.pixelSize() <= 0 || TextFitsArea(font, text, area, wrap)) return font;
  QFont fitted = font;
  const int floor = FitFloorPixelSize(font.pixelSize());
  for (int size = font.pixelSize() - 1; size >= floor; --size) {
    fitted.setPixelSize(size);
    if (TextFitsArea(fitted, text, area, wrap)) return fitted;
  }
  // Nothing fitted: this is the floor size, or the original font if the loop had no size to try.
  return fitted;
}

}  // namespace toolkit
