/*
 * Opens the bytes as a libzip source, opens an archive on it and reads the names by index; the
 * source belongs to this code until the open succeeds, then to the archive.
 */
#include "tools/skin-preview/SkinEntries.h"

#include <zip.h>

#include <memory>

namespace skin {

std::vector<std::string> ListZipEntries(std::span<const unsigned char> bytes) {
  std::vector<std::string> names;
  zip_error_t error;
  zip_error_init(&error);
  // The 0 keeps libzip from freeing the caller's bytes, which must stay valid while the archive is
  // open.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_error_fini(&error);
  if (source == nullptr) return names;
  zip_error_init(&error);
  std::unique_ptr<zip_t, decltype(&zip_discard)> archive(
      zip_open_from_source(source, ZIP_RDONLY, &error), &zip_discard);
  zip_error_fini(&error);
  if (!archive) {
    zip_source_free(source);  // still ours when the open failed
    return names;
  }
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    if (const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0))
      names.emplace_back(name);
  }
  return names;
}

}  // namespace skin
