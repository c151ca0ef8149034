// Plays an animated GIF (its background image) while it is visible.
#pragma once

#include <memory>

#include "Control.h"

namespace toolkit {

// Only forward-declared here, so the constructor and destructor of the control below, both able to
// destroy its unique_ptr member, have to be defined where this type is complete; defaulting them
// in this header would not compile without the full definition.
class GifPlayer;

class CGifAnimUI : public CControlUI {
 public:
  CGifAnimUI();
  ~CGifAnimUI() override;
  std::wstring GetClass() const override { return L"GifAnim"; }

  void PlayGif();
  void PauseGif();
  int GetFrameCount() const;
  int GetCurrentFrame() const;
  bool IsPlaying() const;

  void SetVisible(bool visible = true) override;
  void SetManager(CPaintManagerUI* manager, CControlUI* parent) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;

 protected:
  void PaintBkImage(QPainter& painter) override;
  void SyncViewVisibility() override;

 private:
  void Load();
  std::unique_ptr<GifPlayer> m_player;
  bool m_bAutoPlay = true;
};

}  // namespace toolkit
