// Drop shadow around a frameless top-level window: a click-through translucent window
// behind it that follows its position, size and visibility.
#pragma once

#include <memory>

#include "WinTypes.h"

namespace toolkit {

class ShadowWidget;

class CWndShadow {
 public:
  CWndShadow();
  ~CWndShadow();
  CWndShadow(const CWndShadow&) = delete;
  CWndShadow& operator=(const CWndShadow&) = delete;

  // Attaches the shadow to a created window. Calling it again re-attaches.
  void Create(HWND window);
  // Width of the shadow band in pixels (0 to 20).
  bool SetSize(int size);
  // How soft the shadow's edge is (0 to 20; larger is softer).
  bool SetSharpness(unsigned sharpness);
  // Opacity of the shadow's darkest part (0 to 255).
  bool SetDarkness(unsigned darkness);
  // Offset of the shadow from the window (each -20 to 20).
  bool SetPosition(int x, int y);
  bool SetColor(DWORD rgb);

  int GetSize() const { return m_size; }
  unsigned GetSharpness() const { return m_sharpness; }
  unsigned GetDarkness() const { return m_darkness; }
  POINT GetPosition() const { return m_offset; }
  // The shadow's outer rectangle on screen while shown; empty otherwise.
  RECT GetShadowRect() const;
  bool IsShown() const;

 private:
  void Refresh();
  std::unique_ptr<ShadowWidget> m_widget;
  int m_size = 0;
  unsigned m_sharpness = 5;
  unsigned m_darkness = 200;
  POINT m_offset;
  DWORD m_color = 0;
};

}  // namespace toolkit
