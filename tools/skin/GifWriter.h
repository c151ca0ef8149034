// A GIF89a writer for looping animations over giflib: one global palette, full-canvas
// frames, and the application extension that asks viewers to loop for ever.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace skin {

struct GifFrame {
  // One palette index per pixel, row by row, width * height entries.
  std::vector<std::uint8_t> indices;
  // Display time of the frame in hundredths of a second.
  std::uint16_t delayCs = 10;
};

/// Encodes the frames as a looping GIF89a image. The palette holds at most 256
/// colours as 0xRRGGBB; it is padded to a power of two. Returns an empty vector when
/// the sizes do not fit (no frames, a frame of the wrong size, more than 256
/// colours, an index outside the palette, a side of 0 or above 65535).
std::vector<std::uint8_t> EncodeLoopingGif(int width, int height,
                                           std::span<const std::uint32_t> palette,
                                           std::span<const GifFrame> frames);

}  // namespace skin
