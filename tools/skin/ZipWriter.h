// Writes a new zip archive, each entry in the archive's root, with the same zip
// library that the toolkit reads skins with.
#pragma once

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

  bool Add(const std::string& name, std::span<const unsigned char> data,
           Method method = Method::kDeflated);
  // Writes the central directory; the archive is complete only after this succeeds.
  // Without it the destructor still closes the file.
  bool Close();

 private:
  explicit ZipWriter(void* handle) : m_handle(handle) {}
  void* m_handle;
};

}  // namespace skin
