// Writes a new zip archive, each entry in the archive's root, with the zip library
// (minizip), which is not the toolkit's own reader: the two implementations check each
// other in the tests.
#pragma once

#include <cstdio>
#include <memory>
#include <span>
#include <string>

namespace skin {

class ZipWriter {
 public:
  enum class Method { kDeflated, kStored };

  // Creates (or truncates) the archive at `path`; null when it cannot be created.
  static std::unique_ptr<ZipWriter> Create(const std::string& path);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // `alignment` (a power of two, for stored entries): the entry's data starts at an
  // offset of the archive that is a multiple of it, padded with an extra field of the
  // entry's local header.
  bool Add(const std::string& name, std::span<const unsigned char> data,
           Method method = Method::kDeflated, size_t alignment = 1);
  // Writes the central directory; the archive is complete only after this succeeds.
  // Without it the destructor still closes the file.
  bool Close();

  // The archive's file as minizip writes it, through callbacks of ours, so that the
  // writer knows where the next entry begins.
  struct File {
    std::FILE* stream = nullptr;
  };

 private:
  ZipWriter(void* handle, std::unique_ptr<File> file) : m_handle(handle), m_file(std::move(file)) {}
  void* m_handle;
  std::unique_ptr<File> m_file;
};

}  // namespace skin
