// Read-only zip archive held in memory (the skin), entries looked up by plain name.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace toolkit {

class SkinArchive {
 public:
  // Entries larger than this are refused rather than inflated.
  static constexpr size_t kMaxEntrySize = 64u << 20;

  // Opens the archive over `data` (which must outlive it). Null when it is not an intact
  // single-disk zip without zip64 records.
  static std::unique_ptr<SkinArchive> Open(std::span<const unsigned char> data);
  ~SkinArchive();
  SkinArchive(const SkinArchive&) = delete;
  SkinArchive& operator=(const SkinArchive&) = delete;

  std::vector<std::string> EntryNames() const;
  // Reads an entry by exact name; false (and `out` empty) when absent, oversized or
  // unreadable. Reads keep no state, so any number may run at once.
  bool Read(const std::string& name, std::vector<unsigned char>& out) const;
  // The bytes of an entry stored without compression, where they lie in the archive's
  // data (valid as long as that is); empty when the entry is absent, compressed, or fails
  // the checks that Read makes.
  std::span<const unsigned char> StoredBytes(const std::string& name) const;

 private:
  struct Directory;
  explicit SkinArchive(std::unique_ptr<Directory> directory);
  std::unique_ptr<Directory> m_directory;
};

// The archive of a registered "ZIPRES" resource, opened once and shared; null when the
// resource is missing or unreadable.
std::shared_ptr<SkinArchive> OpenResourceArchive(int resourceId);

}  // namespace toolkit
