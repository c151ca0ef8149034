// Drawing helpers shared by the controls.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include "Attributes.h"
#include "WinTypes.h"

class QPainter;
class QImage;

namespace toolkit {

class CPaintManagerUI;

// 0xAARRGGBB as a colour with its alpha.
QColor ToColor(DWORD argb);
// Text colours are used as RGB: their alpha byte is ignored.
QColor ToTextColor(DWORD argb);
QRect ToQRect(const RECT& rc);

// Draws an image attribute into `area`: the source cell (or the whole picture) scaled to
// the destination (dest relative to `area`, or all of it). False when nothing is drawn.
bool PaintImage(QPainter& painter, const CPaintManagerUI* manager, const std::wstring& image,
                const QRect& area);

// The font a text is drawn in within `area`: `font` itself when the text fits, else the
// largest smaller size, down to a readable floor, at which it fits (one line, or
// wrapped lines when `wrap`). Texts set at run time vary in length; shrinking a little
// keeps them whole where a fixed control would cut them.
QFont FitFontToArea(const QFont& font, const QString& text, const QSize& area, bool wrap);
// Whether `text` in `font` fits `area` as FitFontToArea draws it.
bool TextFitsArea(const QFont& font, const QString& text, const QSize& area, bool wrap);
// The smallest pixel size FitFontToArea shrinks a font of `pixelSize` to.
int FitFloorPixelSize(int pixelSize);

}  // namespace toolkit
