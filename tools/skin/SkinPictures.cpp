/*
 * Paints the skin's pictures with QPainter and returns them as encoded image data under their
 * entry names. A drawing function starts from a blank image and gives back a QImage, which Encode
 * turns into bytes in memory. The fingerprint animation takes a longer path: its frames are drawn
 * one by one, reduced to one shared palette and handed to EncodeLoopingGif as palette indices.
 * DrawAllPictures ties it together and is where a name is matched with its drawing. Sizes and cell
 * positions are plain pixel numbers, so a change to an image's size means moving its shapes too.
 */
#include "tools/skin/SkinPictures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "tools/skin/GifWriter.h"

namespace skin {
namespace {

const QColor kSlate(0x3C, 0x46, 0x52);
const QColor kAccent(0x70, 0x92, 0xBE);
// Background of the animation frames, which are written to the GIF without a transparent colour.
const QColor kWindowGrey(0xF0, 0xF0, 0xF0);

// The fill is needed even for a transparent picture, because a new QImage holds uninitialised
// pixels.
QImage Blank(int w, int h, QColor fill = Qt::transparent) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(fill);
  return image;
}

// The format has to be named, since a memory buffer has no file suffix to derive it from.
QByteArray Encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.write(image);
  return bytes;
}

// Turns anti-aliasing on at construction, so the drawing functions need not ask for it.
struct Painter : QPainter {
  explicit Painter(QImage* image) : QPainter(image) { setRenderHint(QPainter::Antialiasing); }
};

// Concentric open ridges around (cx, cy): the fingerprint motif of several icons.
void DrawRidges(QPainter& p, QPointF centre, double radius, QColor colour, double width) {
  // The pen and the empty brush stay set on the painter afterwards; a caller that draws filled
  // shapes next must set both again.
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // Rings lie about 2.4 pen widths apart, with two as the minimum. Radius 92 and width 4 give 92 /
  // 9.6, so 9 rings; radius 15 and width 1.8 give 3.
  const int rings = std::max(2, static_cast<int>(radius / (width * 2.4)));
  for (int i = 1; i <= rings; ++i) {
    const double r = radius * i / rings;
    // The rings are ellipses, 0.8 times as wide as they are high.
    const QRectF box(centre.x() - r * 0.8, centre.y() - r, r * 1.6, r * 2.0);
    // Leave a gap at the bottom that grows outwards, like the ridges of a finger.
    const int gap = 40 + i * 8;
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock, so -90 is the
    // bottom. Ring 1 has a gap of 48 degrees: it starts at -66 and runs 312 degrees to 246, which
    // leaves 24 degrees open on each side of the bottom.
    p.drawArc(box, (-90 + gap / 2) * 16, (360 - gap) * 16);
  }
}

}  // namespace

// Drawn on a 90 x 90 grid and scaled, so every size is sharp.
QImage DrawLogo(int size) {
  QImage image = Blank(size, size);
  Painter p(&image);
  // The divisor is a double because whole-number division would give 0 for sizes below 90. At size
  // 45 the factor is 0.5, and the shield's right edge at 84 lands on 42.
  p.scale(size / 90.0, size / 90.0);
  p.setPen(Qt::NoPen);
  p.setBrush(kAccent);
  QPainterPath shield;
  // Runs clockwise from the top centre over the right shoulder and the bottom tip to the left
  // shoulder. The two halves mirror each other about x = 45 (84 pairs with 6, 62 with 28), so move
  // points in pairs to keep the shape even.
  shield.moveTo(45, 4);
  shield.cubicTo(62, 12, 76, 12, 84, 12);
  shield.cubicTo(84, 50, 70, 74, 45, 86);
  shield.cubicTo(20, 74, 6, 50, 6, 12);
  shield.cubicTo(14, 12, 28, 12, 45, 4);
  p.drawPath(shield);
  DrawRidges(p, {45, 44}, 26, Qt::white, 3);
  return image;
}

namespace {

QImage Logo() {
  return DrawLogo(90);
}

// Two 28 x 17 cells: minimise at 0..28, close at 28..56.
QImage CaptionButtons(bool hot) {
  QImage image = Blank(56, 17);
  Painter p(&image);
  // Painted before the glyphs so that they stay on top. Without it the cells stay transparent and
  // show what lies behind the picture.
  if (hot) {
    p.fillRect(QRect(0, 0, 28, 17), QColor(0x5A, 0x68, 0x78));
    p.fillRect(QRect(28, 0, 28, 17), QColor(0xD9, 0x3C, 0x3C));
  }
  p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(9, 11), QPointF(19, 11));
  // The cross spans 37.5 to 46.5, which centres it on 42, the middle of the second cell.
  p.drawLine(QPointF(37.5, 4), QPointF(46.5, 13));
  p.drawLine(QPointF(46.5, 4), QPointF(37.5, 13));
  return image;
}

// Four 28 x 17 cells: minimise, maximise, restore, close.
QImage CaptionButtonsWithRestore(bool hot) {
  QImage image = Blank(112, 17);
  Painter p(&image);
  // One colour for the whole strip; the close cell gets no red of its own here.
  if (hot) p.fillRect(image.rect(), QColor(0x5A, 0x68, 0x78));
  p.setPen(QPen(Qt::white, 1.4));
  p.drawLine(QPointF(9, 11), QPointF(19, 11));
  // The glyphs sit in the middle of their cells, at x = 42, 70 and 98. Half-pixel coordinates put
  // the thin outlines on pixel centres, which keeps them crisp.
  p.drawRect(QRectF(37.5, 4.5, 9, 8));
  p.drawRect(QRectF(65.5, 6.5, 7, 6));
  p.drawRect(QRectF(67.5, 4.5, 7, 6));
  p.drawLine(QPointF(93.5, 4), QPointF(102.5, 13));
  p.drawLine(QPointF(102.5, 4), QPointF(93.5, 13));
  return image;
}

QImage InfoIcon() {
  QImage image = Blank(60, 60);
  Painter p(&image);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x2F, 0x7C, 0xD0));
  p.drawEllipse(QRectF(3, 3, 54, 54));
  p.setBrush(Qt::white);
  // Dot and stem share the span 26 to 34, centred on the disc at x = 30.
  p.drawEllipse(QRectF(26, 12, 8, 8));
  p.drawRoundedRect(QRectF(26, 24, 8, 24), 3, 3);
  return image;
}

QImage AskIcon() {
  QImage image = Blank(60, 60);
  Painter p(&image);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xE8, 0x8A, 0x1A));
  p.drawEllipse(QRectF(3, 3, 54, 54));
  p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
  QPainterPath hook;
  hook.moveTo(21, 23);
  hook.cubicTo(21, 11, 39, 11, 39, 23);
  hook.cubicTo(39, 30, 30, 31, 30, 38);
  // The brush still has the disc's orange, so the area that the open hook encloses is filled
  // invisibly and just the white stroke shows.
  p.drawPath(hook);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(26.5, 42, 7, 7));
  return image;
}

QImage Separator() {
  QImage image = Blank(40, 10);
  Painter p(&image);
  // One opaque row; the transparent rows above and below act as its margin.
  p.fillRect(QRect(0, 4, 40, 1), QColor(0xD0, 0xD0, 0xD0));
  return image;
}

// The tick colour fills and outlines a checked box; an unchecked one is white with a grey outline
// and ignores it.
QImage CheckBox(int side, bool checked, QColor tick) {
  QImage image = Blank(side, side);
  Painter p(&image);
  // All measures follow the side: for 20 the inset is 2, the box spans 2 to 18, and the check mark
  // runs from (5.4, 10.4) over (8.8, 13.6) to (14.8, 6.8).
  const double inset = side * 0.1;
  const QRectF box(inset, inset, side - 2 * inset, side - 2 * inset);
  p.setPen(QPen(checked ? tick : QColor(0x90, 0x98, 0xA4), 1.2));
  p.setBrush(checked ? tick : QColor(Qt::white));
  p.drawRoundedRect(box, 3, 3);
  if (checked) {
    p.setPen(QPen(Qt::white, side / 9.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath mark;
    mark.moveTo(side * 0.27, side * 0.52);
    mark.lineTo(side * 0.44, side * 0.68);
    mark.lineTo(side * 0.74, side * 0.34);
    p.setBrush(Qt::NoBrush);
    p.drawPath(mark);
  }
  return image;
}

QImage DeleteButton(QColor body, QColor back) {
  QImage image = Blank(31, 31);
  Painter p(&image);
  p.setPen(Qt::NoPen);
  p.setBrush(back);
  p.drawRoundedRect(QRectF(1, 1, 29, 29), 5, 5);
  p.setBrush(body);
  p.drawRect(QRectF(9, 8, 13, 2));  // lid
  p.drawRect(QRectF(13, 6, 5, 2));  // handle
  p.drawRoundedRect(QRectF(10, 11, 11, 14), 1.5, 1.5);
  // The three bars take the background colour so that they look like slots cut into the bin. Their
  // middles are 13, 15.5 and 18, even about the bin's centre at 15.5.
  p.setBrush(back);
  for (double x : {12.5, 15.0, 17.5}) p.drawRect(QRectF(x, 13, 1, 10));
  return image;
}

QImage FingerprintAction(bool add) {
  QImage image = Blank(41, 41);
  Painter p(&image);
  // Set off to the upper left, which leaves the lower right corner for the badge.
  DrawRidges(p, {18, 20}, 15, kSlate, 1.8);
  const QColor badge = add ? QColor(0x2E, 0xA0, 0x4F) : QColor(0xD9, 0x3C, 0x3C);
  // DrawRidges left a slate pen and no brush behind; without these two lines the badge would be an
  // outlined ring.
  p.setPen(Qt::NoPen);
  p.setBrush(badge);
  p.drawEllipse(QRectF(25, 25, 15, 15));
  p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
  // Plus and minus share the horizontal bar; adding draws the vertical one as well.
  if (add) p.drawLine(QPointF(32.5, 28.5), QPointF(32.5, 36.5));
  p.drawLine(QPointF(28.5, 32.5), QPointF(36.5, 32.5));
  return image;
}

// Three 17 x 17 cells: disabled, normal, hot/pushed. `kind` 0 = up arrow,
// 1 = down arrow, 2 = thumb.
QImage ScrollBarCells(int kind) {
  QImage image = Blank(51, 17);
  Painter p(&image);
  // Both tables are indexed by cell and must keep the order disabled, normal, hot.
  const QColor faces[] = {QColor(0xE4, 0xE4, 0xE4), QColor(0xCD, 0xD3, 0xDA), kAccent};
  const QColor marks[] = {QColor(0xB0, 0xB0, 0xB0), kSlate, Qt::white};
  for (int cell = 0; cell < 3; ++cell) {
    const double x = cell * 17;
    // Needed in each round: the thumb branch sets a pen, which would otherwise outline the next
    // cell's face.
    p.setPen(Qt::NoPen);
    p.setBrush(faces[cell]);
    p.drawRoundedRect(QRectF(x + 1, 1, 15, 15), 3, 3);
    if (kind == 2) {
      p.setPen(QPen(marks[cell], 1));
      // The thumb gets three grip lines and skips the arrow.
      for (double y : {6.5, 8.5, 10.5}) p.drawLine(QPointF(x + 5, y), QPointF(x + 12, y));
      continue;
    }
    QPolygonF arrow;
    if (kind == 0)
      arrow << QPointF(x + 8.5, 5) << QPointF(x + 13, 11) << QPointF(x + 4, 11);
    else
      arrow << QPointF(x + 4, 6) << QPointF(x + 13, 6) << QPointF(x + 8.5, 12);
    p.setBrush(marks[cell]);
    p.drawPolygon(arrow);
  }
  return image;
}

QImage FileIcon(bool hot) {
  QImage image = Blank(24, 24);
  Painter p(&image);
  p.setPen(QPen(hot ? kAccent : kSlate, 1.2));
  p.setBrush(Qt::white);
  QPolygonF page;
  // The edge from (15, 2) to (20, 7) cuts the corner off the page.
  page << QPointF(5, 2) << QPointF(15, 2) << QPointF(20, 7) << QPointF(20, 22) << QPointF(5, 22);
  p.drawPolygon(page);
  return image;
}

QImage PlainButton(QColor fill) {
  QImage image = Blank(60, 24);
  Painter p(&image);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(0.5, 0.5, 59, 23), 4, 4);
  return image;
}

QImage Photo() {
  QImage image = Blank(64, 48, kWindowGrey);
  Painter p(&image);
  QLinearGradient sky(0, 0, 0, 48);
  sky.setColorAt(0, kAccent);
  sky.setColorAt(1, kSlate);
  p.fillRect(image.rect(), sky);
  return image;
}

}  // namespace

// The index runs from 0 to kFingerprintFrames - 1, and that constant must be above 1 because the
// scan position is divided by one less.
QImage DrawFingerprintFrame(int index) {
  QImage image = Blank(221, 224, kWindowGrey);
  Painter p(&image);
  const QPointF centre(110.5, 112);
  DrawRidges(p, centre, 92, QColor(0xA8, 0xB4, 0xC2), 4);
  // A scan line sweeps down the print; the ridges it has passed are lit.
  const double scanY = 22 + (180.0 * index) / (kFingerprintFrames - 1);
  // The same rings are drawn again in the accent colour, clipped to the part above the scan line,
  // so they cover the pale ones exactly. The restore lifts the clip; otherwise the lower half of
  // the scan line would be cut off.
  p.save();
  p.setClipRect(QRectF(0, 0, 221, scanY));
  DrawRidges(p, centre, 92, kAccent, 4);
  p.restore();
  p.setPen(QPen(QColor(0x2E, 0xA0, 0x4F), 3));
  p.drawLine(QPointF(24, scanY), QPointF(197, scanY));
  return image;
}

QByteArray EncodeFingerprintGif() {
  // A fixed palette: the window grey, the two ridge colours, the scan line, and a
  // ramp between them for the anti-aliased edges.
  QList<QRgb> table;
  const QColor anchors[] = {kWindowGrey, QColor(0xA8, 0xB4, 0xC2), kAccent,
                            QColor(0x2E, 0xA0, 0x4F)};
  // Four start colours, four end colours and 8 steps give 128 entries, within the GIF limit of
  // 256. Pairs of the same colour just repeat it.
  for (const QColor& from : anchors)
    for (const QColor& to : anchors)
      for (int step = 0; step < 8; ++step) {
        // Stops at 7/8, since the end colour has its own step 0 when its turn as start colour
        // comes. From red 240 to 168, step 4 gives 204.
        const double t = step / 8.0;
        table.push_back(qRgb(static_cast<int>(from.red() + (to.red() - from.red()) * t),
                             static_cast<int>(from.green() + (to.green() - from.green()) * t),
                             static_cast<int>(from.blue() + (to.blue() - from.blue()) * t)));
      }
  std::vector<std::uint32_t> palette;
  // qRgb sets the alpha byte, which the writer's 0xRRGGBB format has no place for. The order stays
  // the same, so an index means the same colour in both tables.
  for (QRgb rgb : table) palette.push_back(rgb & 0xFFFFFF);

  std::vector<GifFrame> frames;
  for (int i = 0; i < kFingerprintFrames; ++i) {
    // The alpha channel is dropped first. ThresholdDither picks the nearest palette colour without
    // dithering, so parts that do not change look the same from frame to frame.
    const QImage indexed =
        DrawFingerprintFrame(i)
            .convertToFormat(QImage::Format_RGB32)
            .convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
    GifFrame frame;
    frame.delayCs = 12;
    frame.indices.reserve(static_cast<size_t>(indexed.width() * indexed.height()));
    // Copied row by row because QImage pads its lines to a multiple of 4 bytes: 221 pixels take
    // 224 bytes, and copying the block whole would shift each row by 3 more. The total must be 221
    // * 224, or the encoder rejects the frame.
    for (int y = 0; y < indexed.height(); ++y) {
      const uchar* row = indexed.constScanLine(y);
      frame.indices.insert(frame.indices.end(), row, row + indexed.width());
    }
    frames.push_back(std::move(frame));
  }
  // The size has to match what DrawFingerprintFrame draws; on a mismatch the encoder returns no
  // data and the picture is an empty array.
  const std::vector<std::uint8_t> gif = EncodeLoopingGif(221, 224, palette, frames);
  return QByteArray(reinterpret_cast<const char*>(gif.data()), static_cast<qsizetype>(gif.size()));
}

std::vector<Picture> DrawAllPictures() {
  const QColor tick(0x3C, 0x8D, 0xD8);
  // Everything is drawn and encoded anew on each call. Some entries are derived: close.png is the
  // second caption cell, cut out at x = 28, and the photo loses its alpha channel first because
  // JPEG has none.
  std::vector<Picture> all = {
      {"logo.png", Encode(Logo(), "png")},
      {"max_min.png", Encode(CaptionButtons(false), "png")},
      {"max_min_h.png", Encode(CaptionButtons(true), "png")},
      {"info.png", Encode(InfoIcon(), "png")},
      {"ask.png", Encode(AskIcon(), "png")},
      {"fp.gif", EncodeFingerprintGif()},
      {"sep.png", Encode(Separator(), "png")},
      {"checkbox_checked.png", Encode(CheckBox(20, true, tick), "png")},
      {"checkbox_unchecked.png", Encode(CheckBox(20, false, tick), "png")},
      {"del_nor.png",
       Encode(DeleteButton(QColor(0xD9, 0x3C, 0x3C), QColor(0xFB, 0xE9, 0xE9)), "png")},
      {"del_push.png", Encode(DeleteButton(Qt::white, QColor(0xB0, 0x2A, 0x2A)), "png")},
      {"del_dis.png", Encode(DeleteButton(QColor(0x8A, 0x92, 0x9C), Qt::transparent), "png")},
      {"checked.png", Encode(CheckBox(22, true, kSlate), "png")},
      {"unchecked.png", Encode(CheckBox(22, false, kSlate), "png")},
      {"fp_add.png", Encode(FingerprintAction(true), "png")},
      {"fp_clear.png", Encode(FingerprintAction(false), "png")},
      {"vsbart.png", Encode(ScrollBarCells(0), "png")},
      {"vsbarb.png", Encode(ScrollBarCells(1), "png")},
      {"vsbarthumb.png", Encode(ScrollBarCells(2), "png")},
      // Kept in the archive for completeness; no window draws them.
      {"1.ico",
       Encode(Logo().scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation), "ico")},
      {"2.jpg", Encode(Photo().convertToFormat(QImage::Format_RGB32), "jpg")},
      {"quellet.png",
       Encode(Logo().scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation), "png")},
      {"close.png", Encode(CaptionButtons(false).copy(28, 0, 28, 17), "png")},
      {"nor.png", Encode(PlainButton(kSlate), "png")},
      {"file.png", Encode(FileIcon(false), "png")},
      {"file_hot.png", Encode(FileIcon(true), "png")},
      {"checkbox.png", Encode(CheckBox(20, false, tick), "png")},
      {"max_min_restore_close.png", Encode(CaptionButtonsWithRestore(false), "png")},
      {"max_min_restore_close_h.png", Encode(CaptionButtonsWithRestore(true), "png")},
  };
  return all;
}

}  // namespace skin
