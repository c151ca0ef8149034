// Read-only zip archive held in memory (the skin), entries looked up by plain name.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace toolkit {

class SkinArchive {
 public:
  // Entries larger than this are refused rather than inflated.
  static constexpr size_t kMaxEntrySize = 64u << 20;

  // Opens the archive over `data` (which must outlive it). Null when it is not a zip.
  static std::unique_ptr<SkinArchive> Open(std::span<const unsigned char> data);
  ~SkinArchive();
  SkinArchive(const SkinArchive&) = delete;
  SkinArchive& operator=(const SkinArchive&) = delete;

  std::vector<std::string> EntryNames() const;
  // Reads an entry by exact name; false when absent, oversized or unreadable.
  bool Read(const std::string& name, std::vector<unsigned char>& out) const;

 private:
  struct Reader;
  explicit SkinArchive(std::unique_ptr<Reader> reader);
  // The unzip handle keeps a current entry, so every use is one at a time.
  mutable std::mutex m_mutex;
  std::unique_ptr<Reader> m_reader;
};

// The archive of a registered "ZIPRES" resource, opened once and shared; null when the
// resource is missing or unreadable.
std::shared_ptr<SkinArchive> OpenResourceArchive(int resourceId);

}  // namespace toolkit
