#include "tools/skin/GifWriter.h"

#include <algorithm>

namespace skin {
namespace {

constexpr int kMinCodeSize = 8;  // every index fits in one byte
constexpr int kMaxCode = 4095;   // the 12-bit limit of GIF's LZW

class ByteSink {
 public:
  void Put(std::uint8_t b) { out_.push_back(b); }
  void Put16(std::uint16_t v) {
    Put(static_cast<std::uint8_t>(v & 0xFF));
    Put(static_cast<std::uint8_t>(v >> 8));
  }
  void Put(std::initializer_list<std::uint8_t> bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }
  std::vector<std::uint8_t> Take() { return std::move(out_); }

 private:
  std::vector<std::uint8_t> out_;
};

// Packs variable-width codes least significant bit first into data sub-blocks of
// at most 255 bytes, as the image data of a GIF requires.
class CodeWriter {
 public:
  void Write(int code, int width) {
    bits_ |= static_cast<std::uint32_t>(code) << bitCount_;
    bitCount_ += width;
    while (bitCount_ >= 8) {
      bytes_.push_back(static_cast<std::uint8_t>(bits_ & 0xFF));
      bits_ >>= 8;
      bitCount_ -= 8;
    }
  }
  void FlushTo(ByteSink& sink) {
    if (bitCount_ > 0) bytes_.push_back(static_cast<std::uint8_t>(bits_ & 0xFF));
    bits_ = 0;
    bitCount_ = 0;
    for (size_t at = 0; at < bytes_.size(); at += 255) {
      const size_t n = std::min<size_t>(255, bytes_.size() - at);
      sink.Put(static_cast<std::uint8_t>(n));
      for (size_t i = 0; i < n; ++i) sink.Put(bytes_[at + i]);
    }
    sink.Put(0);  // block terminator
    bytes_.clear();
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint32_t bits_ = 0;
  int bitCount_ = 0;
};

void EncodeLzw(std::span<const std::uint8_t> indices, ByteSink& sink) {
  const int clearCode = 1 << kMinCodeSize;
  const int endCode = clearCode + 1;
  // next[code * 256 + byte] is the code of the string `code` + `byte`, 0 when absent
  // (0 is never a code that can follow, since codes below 258 are fixed).
  std::vector<std::uint16_t> next((kMaxCode + 1) * 256, 0);
  CodeWriter writer;
  int codeSize = kMinCodeSize + 1;
  int lastCode = endCode;

  sink.Put(static_cast<std::uint8_t>(kMinCodeSize));
  writer.Write(clearCode, codeSize);
  int current = indices.front();
  for (size_t i = 1; i < indices.size(); ++i) {
    const std::uint8_t pixel = indices[i];
    std::uint16_t& slot = next[static_cast<size_t>(current) * 256 + pixel];
    if (slot != 0) {
      current = slot;
      continue;
    }
    writer.Write(current, codeSize);
    slot = static_cast<std::uint16_t>(++lastCode);
    if (lastCode >= (1 << codeSize)) ++codeSize;
    if (lastCode == kMaxCode) {
      // Table full: start over so that the decoder's table stays in step.
      writer.Write(clearCode, codeSize);
      std::fill(next.begin(), next.end(), 0);
      codeSize = kMinCodeSize + 1;
      lastCode = endCode;
    }
    current = pixel;
  }
  writer.Write(current, codeSize);
  writer.Write(endCode, codeSize);
  writer.FlushTo(sink);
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

  int tableBits = 1;
  while ((size_t{1} << tableBits) < palette.size()) ++tableBits;

  ByteSink sink;
  sink.Put({'G', 'I', 'F', '8', '9', 'a'});
  sink.Put16(static_cast<std::uint16_t>(width));
  sink.Put16(static_cast<std::uint16_t>(height));
  // Global colour table present, 8 bits of colour resolution, table size.
  sink.Put(static_cast<std::uint8_t>(0xF0 | (tableBits - 1)));
  sink.Put(0);  // background colour index
  sink.Put(0);  // no aspect ratio
  for (size_t i = 0; i < (size_t{1} << tableBits); ++i) {
    const std::uint32_t rgb = i < palette.size() ? palette[i] : 0;
    sink.Put({static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
              static_cast<std::uint8_t>(rgb)});
  }
  // Loop for ever (loop count 0).
  sink.Put({0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01});
  sink.Put16(0);
  sink.Put(0);

  for (const GifFrame& frame : frames) {
    // Graphic control: each frame replaces the previous one completely.
    sink.Put({0x21, 0xF9, 0x04, 0x04});
    sink.Put16(frame.delayCs);
    sink.Put({0x00, 0x00});
    // Image descriptor covering the whole canvas, no local table, not interlaced.
    sink.Put(0x2C);
    sink.Put16(0);
    sink.Put16(0);
    sink.Put16(static_cast<std::uint16_t>(width));
    sink.Put16(static_cast<std::uint16_t>(height));
    sink.Put(0);
    EncodeLzw(frame.indices, sink);
  }
  sink.Put(0x3B);
  return sink.Take();
}

}  // namespace skin
