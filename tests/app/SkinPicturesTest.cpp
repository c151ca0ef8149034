// The drawn pictures and the GIF writer, checked by decoding them with Qt's readers.
#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

#include <random>

#include "tools/skin/GifWriter.h"
#include "tools/skin/SkinPictures.h"

namespace {

std::vector<QImage> DecodeAll(const QByteArray& bytes, int* loopCount = nullptr) {
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "gif");
  std::vector<QImage> frames;
  for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read())
    frames.push_back(frame);
  if (loopCount) *loopCount = reader.loopCount();
  return frames;
}

QByteArray AsBytes(const std::vector<std::uint8_t>& v) {
  return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

TEST(GifWriter, NoisyFramesDecodeToTheSamePixels) {
  // Random indices over 200 colours fill the 4096-entry code table many times, so the
  // table resets and code-width changes are all exercised.
  constexpr int kW = 173, kH = 151;
  std::vector<std::uint32_t> palette;
  for (std::uint32_t i = 0; i < 200; ++i) palette.push_back((i * 0x010305u) & 0xFFFFFF);
  std::mt19937 rng(7);
  std::vector<skin::GifFrame> frames(3);
  for (auto& frame : frames) {
    for (int i = 0; i < kW * kH; ++i)
      // Runs of equal pixels as well as noise, so long strings get codes too.
      frame.indices.push_back(static_cast<std::uint8_t>((i / 37) % 3 == 0 ? 5 : rng() % 200));
  }
  int loops = 0;
  const auto decoded = DecodeAll(AsBytes(skin::EncodeLoopingGif(kW, kH, palette, frames)), &loops);
  ASSERT_EQ(decoded.size(), frames.size());
  EXPECT_EQ(loops, -1);  // Qt reports "for ever" as -1
  for (size_t f = 0; f < frames.size(); ++f) {
    ASSERT_EQ(decoded[f].size(), QSize(kW, kH));
    int mismatches = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const QRgb want = palette[frames[f].indices[static_cast<size_t>(y * kW + x)]];
        if ((decoded[f].pixel(x, y) & 0xFFFFFF) != want) ++mismatches;
      }
    EXPECT_EQ(mismatches, 0) << "frame " << f;
  }
}

TEST(GifWriter, RejectsInconsistentInput) {
  const std::vector<std::uint32_t> palette = {0x000000, 0xFFFFFF};
  const std::vector<skin::GifFrame> good = {{{0, 1, 1, 0}, 10}};
  EXPECT_FALSE(skin::EncodeLoopingGif(2, 2, palette, good).empty());
  EXPECT_TRUE(skin::EncodeLoopingGif(3, 2, palette, good).empty());  // wrong pixel count
  EXPECT_TRUE(skin::EncodeLoopingGif(0, 2, palette, good).empty());
  EXPECT_TRUE(skin::EncodeLoopingGif(2, 2, palette, {}).empty());
  const std::vector<skin::GifFrame> outOfPalette = {{{0, 1, 2, 0}, 10}};
  EXPECT_TRUE(skin::EncodeLoopingGif(2, 2, palette, outOfPalette).empty());
}

TEST(SkinPictures, FingerprintAnimationHasEightLoopingFrames) {
  int loops = 0;
  const auto frames = DecodeAll(skin::EncodeFingerprintGif(), &loops);
  ASSERT_EQ(frames.size(), 8u);
  EXPECT_EQ(loops, -1);
  for (const QImage& frame : frames) EXPECT_EQ(frame.size(), QSize(221, 224));
  // It is an animation: the frames differ.
  EXPECT_NE(frames.front(), frames.back());
}

TEST(SkinPictures, SizesMatchTheirCells) {
  const std::map<QString, QSize> expected = {
      {"logo.png", {90, 90}},
      {"max_min.png", {56, 17}},
      {"max_min_h.png", {56, 17}},
      {"info.png", {60, 60}},
      {"ask.png", {60, 60}},
      {"fp.gif", {221, 224}},
      {"sep.png", {40, 10}},
      {"checkbox_checked.png", {20, 20}},
      {"checkbox_unchecked.png", {20, 20}},
      {"del_nor.png", {31, 31}},
      {"del_push.png", {31, 31}},
      {"del_dis.png", {31, 31}},
      {"checked.png", {22, 22}},
      {"unchecked.png", {22, 22}},
      {"fp_add.png", {41, 41}},
      {"fp_clear.png", {41, 41}},
      {"vsbart.png", {51, 17}},
      {"vsbarb.png", {51, 17}},
      {"vsbarthumb.png", {51, 17}},
  };
  std::set<QString> names;
  for (const skin::Picture& picture : skin::DrawAllPictures()) {
    EXPECT_TRUE(names.insert(picture.name).second) << qPrintable(picture.name);
    QByteArray copy = picture.bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    const QImage image = QImageReader(&buffer).read();
    ASSERT_FALSE(image.isNull()) << qPrintable(picture.name);
    if (auto it = expected.find(picture.name); it != expected.end()) {
      EXPECT_EQ(image.size(), it->second) << qPrintable(picture.name);
    }
  }
  EXPECT_EQ(names.size(), 29u);  // 19 in use, 10 kept for completeness
  for (const auto& [name, size] : expected) EXPECT_TRUE(names.count(name)) << qPrintable(name);
}

}  // namespace
