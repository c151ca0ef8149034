// Drawing helpers shared by the controls.
#pragma once

#include <QColor>
#include <QRect>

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

}  // namespace toolkit
