#include "SkinArchive.h"

#include <zlib.h>

#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "Resource.h"

namespace toolkit {

namespace {

// Record layouts of the zip format: fixed parts, signatures and field offsets.
constexpr size_t kEndRecordSize = 22;
constexpr size_t kLongestComment = 0xFFFF;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kDirectoryHeaderSize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr uint32_t kEndRecordSignature = 0x06054b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kDirectoryHeaderSignature = 0x02014b50;
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;

constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
// Encrypted (traditional or strong, or a masked directory), and sizes and checksum left
// to a descriptor after the data. Skins are written with both in the headers and never
// encrypted, so entries with any of these flags are refused.
constexpr uint16_t kRefusedFlags = 0x0001 | 0x0008 | 0x0040 | 0x2000;

uint16_t Le16(std::span<const unsigned char> data, size_t at) {
  return static_cast<uint16_t>(data[at] | data[at + 1] << 8);
}

uint32_t Le32(std::span<const unsigned char> data, size_t at) {
  return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
         static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
}

// True when [at, at + length) lies inside [0, end).
bool Fits(uint64_t at, uint64_t length, uint64_t end) {
  return at <= end && length <= end - at;
}

// What the central directory says of one entry.
struct Entry {
  std::string_view name;  // a view into the archive's bytes
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc = 0;
  uint32_t compressedSize = 0;
  uint32_t size = 0;
  uint32_t localHeader = 0;
};

// The end-of-directory record: the last signature whose comment runs exactly to the end
// of the data (a signature inside a comment does not match it). Its position, or npos.
size_t FindEndRecord(std::span<const unsigned char> data) {
  if (data.size() < kEndRecordSize) return std::string_view::npos;
  const size_t last = data.size() - kEndRecordSize;
  const size_t first = last > kLongestComment ? last - kLongestComment : 0;
  for (size_t at = last + 1; at-- > first;) {
    if (Le32(data, at) == kEndRecordSignature && Le16(data, at + 20) == last - at) return at;
  }
  return std::string_view::npos;
}

// Inflates raw deflate data; the stream is ended however the inflate ends.
class RawInflate {
 public:
  RawInflate() { m_ready = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK; }
  ~RawInflate() {
    if (m_ready) inflateEnd(&m_stream);
  }
  RawInflate(const RawInflate&) = delete;
  RawInflate& operator=(const RawInflate&) = delete;

  // True when `in` is one whole deflate stream that inflates to exactly `out.size()` bytes.
  bool InflateExactly(std::span<const unsigned char> in, std::span<unsigned char> out) {
    if (!m_ready) return false;
    // The stream may not point nowhere, even at an empty buffer.
    unsigned char nothing = 0;
    m_stream.next_in = const_cast<unsigned char*>(in.empty() ? &nothing : in.data());
    m_stream.avail_in = static_cast<uInt>(in.size());
    m_stream.next_out = out.empty() ? &nothing : out.data();
    m_stream.avail_out = static_cast<uInt>(out.size());
    // With all input and all room given at once, the end of the stream must come now: a
    // stream that wants more room would inflate to more than the directory says.
    if (inflate(&m_stream, Z_FINISH) != Z_STREAM_END) return false;
    return m_stream.avail_out == 0 && m_stream.avail_in == 0;
  }

 private:
  z_stream m_stream{};
  bool m_ready = false;
};

}  // namespace

struct SkinArchive::Directory {
  std::span<const unsigned char> data;
  // Where the central directory starts: every entry's header and data lie before it.
  uint32_t directoryStart = 0;
  // Every entry in archive order, read in one pass when the archive opens: a lookup by
  // name then needs no walk over the directory.
  std::vector<Entry> entries;
  std::unordered_map<std::string_view, size_t> byName;

  // Reads the end record and every directory header; false when any count, offset or
  // length does not fit the data.
  bool Load() {
    const size_t end = FindEndRecord(data);
    if (end == std::string_view::npos) return false;
    // A zip64 archive has its locator just before the end record; skins are far too small
    // to need one, so it is refused rather than read.
    if (end >= kZip64LocatorSize && Le32(data, end - kZip64LocatorSize) == kZip64LocatorSignature)
      return false;
    const uint16_t disk = Le16(data, end + 4);
    const uint16_t directoryDisk = Le16(data, end + 6);
    const uint16_t countOnDisk = Le16(data, end + 8);
    const uint16_t count = Le16(data, end + 10);
    const uint32_t directorySize = Le32(data, end + 12);
    directoryStart = Le32(data, end + 16);
    if (disk != 0 || directoryDisk != 0 || countOnDisk != count) return false;
    // The directory ends where the end record starts: nothing precedes the archive and
    // nothing lies between the two.
    if (uint64_t{directoryStart} + directorySize != end) return false;

    entries.reserve(count);
    size_t at = directoryStart;
    for (uint16_t i = 0; i < count; ++i) {
      if (!Fits(at, kDirectoryHeaderSize, end) || Le32(data, at) != kDirectoryHeaderSignature)
        return false;
      const size_t nameLength = Le16(data, at + 28);
      const size_t variableLength = nameLength + Le16(data, at + 30) + Le16(data, at + 32);
      if (!Fits(at + kDirectoryHeaderSize, variableLength, end)) return false;
      Entry entry;
      entry.flags = Le16(data, at + 8);
      entry.method = Le16(data, at + 10);
      entry.crc = Le32(data, at + 16);
      entry.compressedSize = Le32(data, at + 20);
      entry.size = Le32(data, at + 24);
      entry.localHeader = Le32(data, at + 42);
      entry.name = std::string_view(
          reinterpret_cast<const char*>(data.data()) + at + kDirectoryHeaderSize, nameLength);
      entries.push_back(entry);
      at += kDirectoryHeaderSize + variableLength;
    }
    // The headers fill the directory exactly.
    if (at != end) return false;
    byName.reserve(entries.size());
    // Of two entries with one name, the first is found, as a walk from the start finds it.
    for (size_t i = 0; i < entries.size(); ++i) byName.emplace(entries[i].name, i);
    return true;
  }

  // The entry's data, after its local header has been checked against the directory;
  // empty with `ok` false when they disagree or the data does not fit before the directory.
  std::span<const unsigned char> EntryData(const Entry& entry, bool& ok) const {
    ok = false;
    const size_t at = entry.localHeader;
    if (!Fits(at, kLocalHeaderSize, directoryStart) || Le32(data, at) != kLocalHeaderSignature)
      return {};
    const uint16_t flags = Le16(data, at + 6);
    const size_t nameLength = Le16(data, at + 26);
    const size_t extraLength = Le16(data, at + 28);
    if ((flags & kRefusedFlags) != 0 || Le16(data, at + 8) != entry.method ||
        Le32(data, at + 14) != entry.crc || Le32(data, at + 18) != entry.compressedSize ||
        Le32(data, at + 22) != entry.size || nameLength != entry.name.size()) {
      return {};
    }
    const size_t nameAt = at + kLocalHeaderSize;
    if (!Fits(nameAt, nameLength + extraLength, directoryStart) ||
        entry.name !=
            std::string_view(reinterpret_cast<const char*>(data.data()) + nameAt, nameLength)) {
      return {};
    }
    const size_t dataAt = nameAt + nameLength + extraLength;
    if (!Fits(dataAt, entry.compressedSize, directoryStart)) return {};
    ok = true;
    return data.subspan(dataAt, entry.compressedSize);
  }

  // Whether the directory lets a read of the entry be tried at all.
  static bool Readable(const Entry& entry) {
    return (entry.flags & kRefusedFlags) == 0 && entry.size <= kMaxEntrySize;
  }

  // A stored entry's bytes where they lie, after every check a read makes; nothing when
  // the entry is compressed or fails one.
  std::optional<std::span<const unsigned char>> StoredInPlace(const Entry& entry) const {
    if (!Readable(entry) || entry.method != kStored) return std::nullopt;
    bool ok = false;
    const std::span<const unsigned char> stored = EntryData(entry, ok);
    if (!ok || stored.size() != entry.size) return std::nullopt;
    if (crc32_z(0, stored.data(), stored.size()) != entry.crc) return std::nullopt;
    return stored;
  }

  bool Read(const Entry& entry, std::vector<unsigned char>& out) const {
    if (entry.method == kStored) {
      const auto stored = StoredInPlace(entry);
      if (!stored) return false;
      out.assign(stored->begin(), stored->end());
      return true;
    }
    if (!Readable(entry) || entry.method != kDeflated) return false;
    bool ok = false;
    const std::span<const unsigned char> deflated = EntryData(entry, ok);
    if (!ok) return false;
    out.resize(entry.size);
    if (!RawInflate().InflateExactly(deflated, out)) return false;
    return crc32_z(0, out.data(), out.size()) == entry.crc;
  }
};

SkinArchive::SkinArchive(std::unique_ptr<Directory> directory)
    : m_directory(std::move(directory)) {}
SkinArchive::~SkinArchive() = default;

std::unique_ptr<SkinArchive> SkinArchive::Open(std::span<const unsigned char> data) {
  try {
    auto directory = std::make_unique<Directory>();
    directory->data = data;
    if (!directory->Load()) return nullptr;
    return std::unique_ptr<SkinArchive>(new SkinArchive(std::move(directory)));
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::vector<std::string> SkinArchive::EntryNames() const {
  std::vector<std::string> names;
  names.reserve(m_directory->entries.size());
  for (const Entry& entry : m_directory->entries) names.emplace_back(entry.name);
  return names;
}

bool SkinArchive::Read(const std::string& name, std::vector<unsigned char>& out) const {
  out.clear();
  // Exact, case-sensitive names.
  const auto found = m_directory->byName.find(name);
  if (found == m_directory->byName.end()) return false;
  try {
    if (m_directory->Read(m_directory->entries[found->second], out)) return true;
  } catch (const std::exception&) {
  }
  out.clear();
  return false;
}

std::span<const unsigned char> SkinArchive::StoredBytes(const std::string& name) const {
  const auto found = m_directory->byName.find(name);
  if (found == m_directory->byName.end()) return {};
  return m_directory->StoredInPlace(m_directory->entries[found->second])
      .value_or(std::span<const unsigned char>());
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
