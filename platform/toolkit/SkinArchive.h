// Read-only zip archive held in memory (the skin), entries looked up by plain name.
// Stored and deflated entries are read with zlib, which Qt loads anyway; nothing else
// is linked in for the archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace toolkit {

class SkinArchive {
 public:
  // Entries larger than this are refused rather than inflated.
  static constexpr size_t kMaxEntrySize = 64u << 20;

  // Opens the archive over `data` (which must outlive it). Null when it is not a zip
  // whose central directory lies intact within `data`.
  static std::unique_ptr<SkinArchive> Open(std::span<const unsigned char> data);
  SkinArchive(const SkinArchive&) = delete;
  SkinArchive& operator=(const SkinArchive&) = delete;

  std::vector<std::string> EntryNames() const;
  // Reads an entry by exact name; false when absent, oversized, of a method other than
  // stored or deflated, or damaged (sizes or checksum do not match).
  bool Read(const std::string& name, std::vector<unsigned char>& out) const;

 private:
  struct Entry {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t size = 0;
    std::uint32_t localHeader = 0;
  };

  explicit SkinArchive(std::span<const unsigned char> data) : m_data(data) {}
  bool ReadDirectory();
  // The entry's data as it lies in the archive, or empty when the local header is bad.
  std::span<const unsigned char> EntryData(const Entry& entry) const;

  std::span<const unsigned char> m_data;
  std::vector<Entry> m_entries;  // in directory order
  std::unordered_map<std::string, size_t> m_byName;
};

// The archive of a registered "ZIPRES" resource, opened once and shared; null when the
// resource is missing or unreadable.
std::shared_ptr<SkinArchive> OpenResourceArchive(int resourceId);

}  // namespace toolkit
