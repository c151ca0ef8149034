#include "SkinArchive.h"

#include <zlib.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "Resource.h"

namespace toolkit {
namespace {

constexpr std::uint32_t kEndOfDirectorySignature = 0x06054b50;
constexpr std::uint32_t kDirectoryEntrySignature = 0x02014b50;
constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr size_t kEndOfDirectorySize = 22;
constexpr size_t kDirectoryEntrySize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kMaxCommentSize = 0xFFFF;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kEncryptedFlag = 0x0001;

std::uint16_t Le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Raw deflate data into exactly out.size() bytes.
bool Inflate(std::span<const unsigned char> in, std::vector<unsigned char>& out) {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(in.data());
  stream.avail_in = static_cast<uInt>(in.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&stream, Z_FINISH);
  const bool complete =
      rc == Z_STREAM_END && stream.total_out == out.size() && stream.avail_in == 0;
  inflateEnd(&stream);
  return complete;
}

}  // namespace

std::unique_ptr<SkinArchive> SkinArchive::Open(std::span<const unsigned char> data) {
  if (data.size() < kEndOfDirectorySize) return nullptr;
  std::unique_ptr<SkinArchive> archive(new SkinArchive(data));
  if (!archive->ReadDirectory()) return nullptr;
  return archive;
}

// The end record sits in the last 22 bytes plus at most a 64 KiB comment; the directory
// it points to must lie wholly before it.
bool SkinArchive::ReadDirectory() {
  const unsigned char* base = m_data.data();
  const size_t lowest = m_data.size() > kEndOfDirectorySize + kMaxCommentSize
                            ? m_data.size() - kEndOfDirectorySize - kMaxCommentSize
                            : 0;
  size_t end = m_data.size() - kEndOfDirectorySize + 1;
  const unsigned char* record = nullptr;
  while (end-- > lowest) {
    if (Le32(base + end) == kEndOfDirectorySignature &&
        end + kEndOfDirectorySize + Le16(base + end + 20) == m_data.size()) {
      record = base + end;
      break;
    }
  }
  if (!record) return false;
  // One disk only; the entry counts and the directory's place must agree.
  const std::uint16_t count = Le16(record + 10);
  if (Le16(record + 4) != 0 || Le16(record + 6) != 0 || Le16(record + 8) != count) return false;
  const size_t directorySize = Le32(record + 12);
  const size_t directoryOffset = Le32(record + 16);
  if (directoryOffset > end || directorySize > end - directoryOffset) return false;

  size_t at = directoryOffset;
  const size_t directoryEnd = directoryOffset + directorySize;
  m_entries.reserve(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    if (directoryEnd - at < kDirectoryEntrySize) return false;
    const unsigned char* p = base + at;
    if (Le32(p) != kDirectoryEntrySignature) return false;
    const size_t nameLength = Le16(p + 28);
    const size_t variable = nameLength + Le16(p + 30) + Le16(p + 32);
    if (directoryEnd - at - kDirectoryEntrySize < variable) return false;
    Entry entry;
    entry.flags = Le16(p + 8);
    entry.method = Le16(p + 10);
    entry.crc = Le32(p + 16);
    entry.compressedSize = Le32(p + 20);
    entry.size = Le32(p + 24);
    entry.localHeader = Le32(p + 42);
    entry.name.assign(reinterpret_cast<const char*>(p + kDirectoryEntrySize), nameLength);
    m_byName.emplace(entry.name, m_entries.size());  // the first of equal names wins
    m_entries.push_back(std::move(entry));
    at += kDirectoryEntrySize + variable;
  }
  return true;
}

std::vector<std::string> SkinArchive::EntryNames() const {
  std::vector<std::string> names;
  names.reserve(m_entries.size());
  for (const Entry& entry : m_entries) names.push_back(entry.name);
  return names;
}

std::span<const unsigned char> SkinArchive::EntryData(const Entry& entry) const {
  const size_t offset = entry.localHeader;
  if (offset > m_data.size() || m_data.size() - offset < kLocalHeaderSize) return {};
  const unsigned char* p = m_data.data() + offset;
  if (Le32(p) != kLocalHeaderSignature) return {};
  const size_t nameLength = Le16(p + 26);
  const size_t header = kLocalHeaderSize + nameLength + Le16(p + 28);
  if (m_data.size() - offset < header) return {};
  // The local name must be the entry's own: a directory pointing elsewhere is damage.
  if (!std::equal(entry.name.begin(), entry.name.end(), p + kLocalHeaderSize,
                  p + kLocalHeaderSize + nameLength)) {
    return {};
  }
  if (m_data.size() - offset - header < entry.compressedSize) return {};
  return m_data.subspan(offset + header, entry.compressedSize);
}

bool SkinArchive::Read(const std::string& name, std::vector<unsigned char>& out) const {
  out.clear();
  auto found = m_byName.find(name);
  if (found == m_byName.end()) return false;
  const Entry& entry = m_entries[found->second];
  if ((entry.flags & kEncryptedFlag) || entry.size > kMaxEntrySize) return false;
  std::span<const unsigned char> stored = EntryData(entry);
  if (stored.data() == nullptr) return false;
  out.resize(entry.size);
  bool intact = false;
  if (entry.method == kStored) {
    intact = stored.size() == out.size();
    if (intact) std::copy(stored.begin(), stored.end(), out.begin());
  } else if (entry.method == kDeflated) {
    intact = Inflate(stored, out);
  }
  // A short or failed read (bad checksum, truncated data) counts as unreadable.
  if (!intact || crc32(0L, out.data(), static_cast<uInt>(out.size())) != entry.crc) {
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
