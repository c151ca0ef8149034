#include "tools/skin/GifWriter.h"

#include <gif_lib.h>

#include <array>
#include <memory>

namespace skin {
namespace {

int AppendToVector(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + length);
  return length;
}

// EGifCloseFile writes the trailer and frees the handle; a write that failed earlier
// leaves the output to be thrown away, so the close result only matters on success.
struct GifCloser {
  void operator()(GifFileType* gif) const { EGifCloseFile(gif, nullptr); }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

struct ColorMapDeleter {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

bool PutLoopForever(GifFileType* gif) {
  static const GifByteType kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType kLoopCountZero[] = {0x01, 0x00, 0x00};
  return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof kApplication, kApplication) == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof kLoopCountZero, kLoopCountZero) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
}

bool PutFrame(GifFileType* gif, int width, int height, const GifFrame& frame) {
  // Each frame replaces the previous one completely.
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.DelayTime = frame.delayCs;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const size_t extensionLength = EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extensionLength), extension) !=
      GIF_OK)
    return false;
  if (EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) != GIF_OK) return false;
  // giflib takes the pixels without const; it does not write to them.
  std::vector<GifPixelType> pixels(frame.indices.begin(), frame.indices.end());
  for (int y = 0; y < height; ++y) {
    if (EGifPutLine(gif, pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                    width) != GIF_OK)
      return false;
  }
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodeLoopingGif(int width, int height,
                                           std::span<const std::uint32_t> palette,
                                           std::span<const GifFrame> frames) {
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return {};
  if (frames.empty() || palette.empty() || palette.size() > 256) return {};
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (const GifFrame& frame : frames) {
    if (frame.indices.size() != pixels) return {};
    for (std::uint8_t index : frame.indices)
      if (index >= palette.size()) return {};
  }

  // The colour table of a GIF has a power-of-two size of at least two entries.
  int tableBits = 1;
  while ((size_t{1} << tableBits) < palette.size()) ++tableBits;
  std::array<GifColorType, 256> colours{};
  for (size_t i = 0; i < palette.size(); ++i) {
    colours[i] = {static_cast<GifByteType>(palette[i] >> 16),
                  static_cast<GifByteType>(palette[i] >> 8), static_cast<GifByteType>(palette[i])};
  }
  const std::unique_ptr<ColorMapObject, ColorMapDeleter> colourMap(
      GifMakeMapObject(1 << tableBits, colours.data()));
  if (!colourMap) return {};

  std::vector<std::uint8_t> out;
  int error = 0;
  GifHandle gif(EGifOpen(&out, AppendToVector, &error));
  if (!gif) return {};
  EGifSetGifVersion(gif.get(), true);
  if (EGifPutScreenDesc(gif.get(), width, height, 8, 0, colourMap.get()) != GIF_OK) return {};
  if (!PutLoopForever(gif.get())) return {};
  for (const GifFrame& frame : frames)
    if (!PutFrame(gif.get(), width, height, frame)) return {};
  // Closing writes the trailer; a failure there leaves a truncated image.
  if (EGifCloseFile(gif.release(), &error) != GIF_OK) return {};
  return out;
}

}  // namespace skin
