#include "SkinArchive.h"

#include <zip.h>

#include <map>

#include "Resource.h"

namespace toolkit {

std::unique_ptr<SkinArchive> SkinArchive::Open(std::span<const unsigned char> data) {
  if (data.empty()) return nullptr;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(data.data(), data.size(), 0, &error);
  if (!source) {
    zip_error_fini(&error);
    return nullptr;
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (!archive) {
    zip_source_free(source);  // still ours when the open failed
    return nullptr;
  }
  return std::unique_ptr<SkinArchive>(new SkinArchive(archive));
}

SkinArchive::~SkinArchive() {
  zip_discard(m_archive);
}

std::vector<std::string> SkinArchive::EntryNames() const {
  std::lock_guard lock(m_mutex);
  std::vector<std::string> names;
  zip_int64_t count = zip_get_num_entries(m_archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(m_archive, static_cast<zip_uint64_t>(i), 0);
    if (name) names.emplace_back(name);
  }
  return names;
}

bool SkinArchive::Read(const std::string& name, std::vector<unsigned char>& out) const {
  std::lock_guard lock(m_mutex);
  out.clear();
  zip_int64_t index = zip_name_locate(m_archive, name.c_str(), 0);
  if (index < 0) return false;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(m_archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
      !(stat.valid & ZIP_STAT_SIZE) || stat.size > kMaxEntrySize) {
    return false;
  }
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(
      zip_fopen_index(m_archive, static_cast<zip_uint64_t>(index), 0), zip_fclose);
  if (!file) return false;
  out.resize(static_cast<size_t>(stat.size));
  size_t done = 0;
  while (done < out.size()) {
    zip_int64_t n = zip_fread(file.get(), out.data() + done, out.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // A short or failed read (bad CRC, truncated data) counts as unreadable.
  if (done != out.size()) {
    out.clear();
    return false;
  }
  return true;
}

std::shared_ptr<SkinArchive> OpenResourceArchive(int resourceId) {
  static std::mutex mutex;
  static std::map<std::pair<const unsigned char*, size_t>, std::weak_ptr<SkinArchive>> cache;
  std::span<const unsigned char> data = FindResource("ZIPRES", resourceId);
  if (data.empty()) return nullptr;
  std::lock_guard lock(mutex);
  auto key = std::make_pair(data.data(), data.size());
  if (auto existing = cache[key].lock()) return existing;
  std::shared_ptr<SkinArchive> archive = SkinArchive::Open(data);
  if (archive) cache[key] = archive;
  return archive;
}

}  // namespace toolkit
