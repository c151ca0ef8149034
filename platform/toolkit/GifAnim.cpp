/*
 * Plays an animated image as a control's background. Loading reads the image file through the
 * manager and builds a player, whose frame changes ask the view to repaint; painting then draws
 * the movie's current frame. Playback follows the autoplay flag, the control's visibility and
 * whether its view is in a window. Without a valid image there is no player, and playing, pausing
 * and painting do nothing.
 */
#include "GifAnim.h"

#include <vector>

#include <QBuffer>
#include <QMovie>
#include <QPainter>
#include <QWidget>

#include "Attributes.h"
#include "ControlView.h"
#include "PaintManager.h"
#include "Render.h"

namespace toolkit {

// Decodes and times the frames; the bytes live as long as the movie reads them.
class GifPlayer {
 public:
  GifPlayer(std::vector<unsigned char> bytes, QWidget* view)
      : m_bytes(std::move(bytes)),
        m_data(QByteArray::fromRawData(reinterpret_cast<const char*>(m_bytes.data()),
                                       static_cast<qsizetype>(m_bytes.size()))),
        m_buffer(&m_data) {
    m_buffer.open(QIODevice::ReadOnly);
    m_movie.setDevice(&m_buffer);
    m_movie.setCacheMode(QMovie::CacheAll);
    QObject::connect(&m_movie, &QMovie::frameChanged, view, [view] { view->update(); });
    // Decodes the first frame without starting playback, so an image that does not autoplay still
    // has something to paint.
    m_movie.jumpToFrame(0);
  }
  ~GifPlayer() { m_movie.stop(); }

  QMovie& Movie() { return m_movie; }

 private:
  // The order of these members matters: m_data points into m_bytes without a copy, m_buffer reads
  // m_data, and m_movie reads m_buffer. They are destroyed in reverse, so the movie goes before
  // its data.
  std::vector<unsigned char> m_bytes;
  QByteArray m_data;
  QBuffer m_buffer;
  QMovie m_movie;
};

CGifAnimUI::CGifAnimUI() = default;

CGifAnimUI::~CGifAnimUI() = default;

void CGifAnimUI::Load() {
  m_player.reset();
  if (!m_pManager || m_sBkImage.empty()) return;
  std::vector<unsigned char> bytes;
  if (!m_pManager->ReadSkinFile(ParseImageSpec(m_sBkImage).file, bytes)) return;
  m_player = std::make_unique<GifPlayer>(std::move(bytes), m_pView);
  if (!m_player->Movie().isValid()) {
    m_player.reset();
    return;
  }
  SyncViewVisibility();
}

void CGifAnimUI::PlayGif() {
  if (!m_player) return;
  // A paused movie resumes at its frame; one not yet started, or played to its end, starts from
  // the beginning.
  if (m_player->Movie().state() == QMovie::Paused)
    m_player->Movie().setPaused(false);
  else if (m_player->Movie().state() == QMovie::NotRunning)
    m_player->Movie().start();
}

void CGifAnimUI::PauseGif() {
  if (m_player && m_player->Movie().state() == QMovie::Running) m_player->Movie().setPaused(true);
}

int CGifAnimUI::GetFrameCount() const {
  return m_player ? m_player->Movie().frameCount() : 0;
}

int CGifAnimUI::GetCurrentFrame() const {
  return m_player ? m_player->Movie().currentFrameNumber() : -1;
}

bool CGifAnimUI::IsPlaying() const {
  return m_player && m_player->Movie().state() == QMovie::Running;
}

void CGifAnimUI::SetVisible(bool visible) {
  CControlUI::SetVisible(visible);
}

// The animation runs only while it can be seen.
void CGifAnimUI::SyncViewVisibility() {
  CControlUI::SyncViewVisibility();
  if (!m_player) return;
  if (m_bAutoPlay && m_bVisible && static_cast<ControlView*>(m_pView)->InWindow())
    PlayGif();
  else
    PauseGif();
}

void CGifAnimUI::SetManager(CPaintManagerUI* manager, CControlUI* parent) {
  // Compared before the base call, which may change m_pManager. An image named while there was no
  // manager to read it is loaded here.
  bool reload = manager != m_pManager;
  CControlUI::SetManager(manager, parent);
  if (reload) Load();
}

void CGifAnimUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"autoplay") {
    m_bAutoPlay = ParseBool(value);
    SyncViewVisibility();
  } else {
    CControlUI::SetAttribute(name, value);
    if (name == L"bkimage") Load();
  }
}

void CGifAnimUI::PaintBkImage(QPainter& painter) {
  if (!m_player) return;
  QPixmap frame = m_player->Movie().currentPixmap();
  // The frame is scaled to fill the control's rectangle, whatever its own size.
  if (!frame.isNull()) painter.drawPixmap(ToQRect(LocalRect()), frame);
}

}  // namespace toolkit
