/*
 * Packs named entries into a zip by way of a temporary file, then registers the bytes as a
 * resource under an id. A window opened with that id and a layout name builds itself from the
 * archive, so registration has to come first. PNG pictures made here can serve as entries.
 */
#include "SkinFixture.h"

#include <unistd.h>

#include <deque>
#include <fstream>
#include <iterator>

#include <QBuffer>
#include <QDir>

#include "tools/skin/ZipWriter.h"

namespace toolkit::test {

std::vector<unsigned char> MakeZip(const std::map<std::string, std::string>& entries, bool stored,
                                   size_t alignment) {
  // The process id and the map's address keep parallel test runs, and maps alive at the same time,
  // on different files.
  std::string path = QDir::tempPath().toStdString() + "/toolkit_test_" +
                     std::to_string(::getpid()) + "_" +
                     std::to_string(reinterpret_cast<uintptr_t>(&entries)) + ".zip";
  {
    // The inner scope destroys the writer before the file is read back.
    std::unique_ptr<skin::ZipWriter> archive = skin::ZipWriter::Create(path);
    if (!archive) return {};
    const auto method =
        stored ? skin::ZipWriter::Method::kStored : skin::ZipWriter::Method::kDeflated;
    for (const auto& [name, data] : entries) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
      if (!archive->Add(name, {bytes, data.size()}, method, stored ? alignment : 1)) return {};
    }
    if (!archive->Close()) return {};
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  return bytes;
}

std::span<const unsigned char> RegisterSkin(int id,
                                            const std::map<std::string, std::string>& entries,
                                            bool stored, size_t alignment) {
  // Registration passes a bare pointer, so the bytes must live until the program ends; a deque
  // grows without moving its elements.
  static std::deque<std::vector<unsigned char>> keep;
  // A vector's own buffer is aligned for any fundamental type, so offsets in the
  // archive keep their alignment in memory.
  keep.push_back(MakeZip(entries, stored, alignment));
  RegisterResource("ZIPRES", id, keep.back().data(), keep.back().size());
  return keep.back();
}

std::string MakePng(int width, int height, const std::vector<QRgb>& cellColours) {
  QImage image(width, height, QImage::Format_ARGB32);
  int cells = static_cast<int>(cellColours.size());
  for (int x = 0; x < width; ++x) {
    // With width 10 and three colours, columns 0-3 take the first, 4-6 the second and 7-9 the
    // third. The list must not be empty.
    QRgb colour = cellColours[static_cast<size_t>(std::min(cells - 1, x * cells / width))];
    for (int y = 0; y < height; ++y) image.setPixel(x, y, colour);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

std::vector<WPARAM> RecordingWindow::KeyDowns() const {
  std::vector<WPARAM> keys;
  for (const Message& m : messages) {
    if (m.msg == WM_KEYDOWN) keys.push_back(m.wParam);
  }
  return keys;
}

std::unique_ptr<RecordingWindow> OpenWindow(int skinId, const std::wstring& layout) {
  auto window = std::make_unique<RecordingWindow>(skinId, layout);
  window->Create(nullptr, L"test", 0x10CF0000, 0x100);
  // Away from the pointer, so that no control starts out hot.
  window->MoveWindowTo(POINT{400, 300});
  window->ShowWindow(true, true);
  // Showing only posts the paint, so events are run here to deliver it before the test goes on.
  testing::ProcessEvents();
  return window;
}

}  // namespace toolkit::test
