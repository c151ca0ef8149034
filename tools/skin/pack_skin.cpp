// skin-pack OUT.zip FILE...: packs the files into a new zip archive, each under its
// plain file name in the archive's root. Each PNG picture that decodes to a 32-bit
// image also gets its decoded pixels ("NAME.pixels", stored and aligned), which the
// toolkit draws without decoding the picture.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>

#include "platform/toolkit/SkinPixels.h"
#include "tools/skin/ZipWriter.h"

namespace {

// The picture's pixels as the toolkit would decode them at run time; empty when the
// picture does not decode to a 32-bit image drawn as it stands (one that carries a colour
// space, for instance, keeps being decoded when drawn).
std::vector<unsigned char> DecodedPixels(const std::vector<unsigned char>& png) {
  QByteArray data(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
  QBuffer buffer(&data);
  QImageReader reader(&buffer, "png");
  reader.setAutoDetectImageFormat(false);
  const QImage image = reader.read();
  if (image.isNull() || image.colorSpace().isValid()) return {};
  toolkit::skinpixels::Header header;
  switch (image.format()) {
    case QImage::Format_RGB32:
      header.layout = toolkit::skinpixels::Layout::kRgb32;
      break;
    case QImage::Format_ARGB32:
      header.layout = toolkit::skinpixels::Layout::kArgb32;
      break;
    case QImage::Format_ARGB32_Premultiplied:
      header.layout = toolkit::skinpixels::Layout::kArgb32Premultiplied;
      break;
    default:
      return {};
  }
  header.width = static_cast<uint32_t>(image.width());
  header.height = static_cast<uint32_t>(image.height());
  const auto head = toolkit::skinpixels::Encode(header);
  std::vector<unsigned char> entry(head.begin(), head.end());
  const size_t row = static_cast<size_t>(image.width()) * 4;
  for (int y = 0; y < image.height(); ++y) {
    const unsigned char* line = image.constScanLine(y);
    entry.insert(entry.end(), line, line + row);
  }
  if (!toolkit::skinpixels::Decode(entry)) return {};
  return entry;
}

bool EndsWith(const std::string& name, std::string_view suffix) {
  return name.size() > suffix.size() &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

struct File {
  std::string name;
  std::vector<unsigned char> bytes;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: skin-pack OUT.zip FILE...\n");
    return 2;
  }
  std::unique_ptr<skin::ZipWriter> archive = skin::ZipWriter::Create(argv[1]);
  if (!archive) {
    std::fprintf(stderr, "skin-pack: cannot create %s\n", argv[1]);
    return 1;
  }
  std::set<std::string> names;
  std::vector<File> files;
  for (int i = 2; i < argc; ++i) {
    File file{std::filesystem::path(argv[i]).filename().string(), {}};
    if (!names.insert(file.name).second) {
      std::fprintf(stderr, "skin-pack: %s given twice\n", file.name.c_str());
      return 1;
    }
    std::ifstream in(argv[i], std::ios::binary);
    file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
      std::fprintf(stderr, "skin-pack: cannot read %s\n", argv[i]);
      return 1;
    }
    files.push_back(std::move(file));
  }
  std::vector<File> pixels;
  for (const File& file : files) {
    if (!EndsWith(file.name, ".png")) continue;
    File decoded{file.name + std::string(toolkit::skinpixels::kSuffix), DecodedPixels(file.bytes)};
    if (decoded.bytes.empty()) continue;
    if (!names.insert(decoded.name).second) {
      std::fprintf(stderr, "skin-pack: %s given twice\n", decoded.name.c_str());
      return 1;
    }
    pixels.push_back(std::move(decoded));
  }
  // What a window reads as it opens lies together at the archive's tail, next to the
  // directory that every read starts from: the pictures first, then their decoded pixels
  // in the order the pictures are given, then the layouts.
  auto add = [&](const File& file, skin::ZipWriter::Method method, size_t alignment) {
    if (archive->Add(file.name, file.bytes, method, alignment)) return true;
    std::fprintf(stderr, "skin-pack: cannot add %s\n", file.name.c_str());
    return false;
  };
  for (const File& file : files) {
    if (!EndsWith(file.name, ".xml") && !add(file, skin::ZipWriter::Method::kDeflated, 1)) return 1;
  }
  for (const File& file : pixels) {
    if (!add(file, skin::ZipWriter::Method::kStored, toolkit::skinpixels::kAlignment)) return 1;
  }
  for (const File& file : files) {
    if (EndsWith(file.name, ".xml") && !add(file, skin::ZipWriter::Method::kDeflated, 1)) return 1;
  }
  if (!archive->Close()) {
    std::fprintf(stderr, "skin-pack: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
