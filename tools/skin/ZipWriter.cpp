#include "tools/skin/ZipWriter.h"

#include <minizip/zip.h>

#include <climits>

namespace skin {

std::unique_ptr<ZipWriter> ZipWriter::Create(const std::string& path) {
  zipFile handle = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<ZipWriter>(new ZipWriter(handle));
}

ZipWriter::~ZipWriter() {
  if (m_handle != nullptr) zipClose(m_handle, nullptr);
}

bool ZipWriter::Add(const std::string& name, std::span<const unsigned char> data, Method method) {
  if (m_handle == nullptr || data.size() > UINT_MAX) return false;
  const int zipMethod = method == Method::kStored ? 0 : Z_DEFLATED;
  zip_fileinfo info{};
  if (zipOpenNewFileInZip64(m_handle, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                            zipMethod, Z_DEFAULT_COMPRESSION, 0) != ZIP_OK)
    return false;
  const bool written =
      data.empty() ||
      zipWriteInFileInZip(m_handle, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK;
  return zipCloseFileInZip(m_handle) == ZIP_OK && written;
}

bool ZipWriter::Close() {
  if (m_handle == nullptr) return false;
  const int rc = zipClose(m_handle, nullptr);
  m_handle = nullptr;
  return rc == ZIP_OK;
}

}  // namespace skin
