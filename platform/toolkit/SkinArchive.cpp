#include "SkinArchive.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "Resource.h"

namespace toolkit {

namespace {

// The unzip library finds no name this long or longer.
constexpr size_t kLongestLookup = 256;

// minizip reads through file callbacks; these serve the bytes of the archive in memory.
struct MemoryFile {
  std::span<const unsigned char> data;
  ZPOS64_T position = 0;
};

voidpf ZCALLBACK OpenMemory(voidpf opaque, const void*, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  static_cast<MemoryFile*>(opaque)->position = 0;
  return opaque;
}

uLong ZCALLBACK ReadMemory(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* file = static_cast<MemoryFile*>(stream);
  const ZPOS64_T left = file->data.size() - std::min<ZPOS64_T>(file->position, file->data.size());
  const uLong n = static_cast<uLong>(std::min<ZPOS64_T>(size, left));
  if (n > 0) std::memcpy(buffer, file->data.data() + file->position, n);
  file->position += n;
  return n;
}

uLong ZCALLBACK WriteNothing(voidpf, voidpf, const void*, uLong) {
  return 0;
}

ZPOS64_T ZCALLBACK TellMemory(voidpf, voidpf stream) {
  return static_cast<MemoryFile*>(stream)->position;
}

long ZCALLBACK SeekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* file = static_cast<MemoryFile*>(stream);
  ZPOS64_T base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
      base = 0;
      break;
    case ZLIB_FILEFUNC_SEEK_CUR:
      base = file->position;
      break;
    case ZLIB_FILEFUNC_SEEK_END:
      base = file->data.size();
      break;
    default:
      return -1;
  }
  if (offset > file->data.size() || base > file->data.size() - offset) return -1;
  file->position = base + offset;
  return 0;
}

int ZCALLBACK CloseMemory(voidpf, voidpf) {
  return 0;
}

int ZCALLBACK NoError(voidpf, voidpf) {
  return 0;
}

}  // namespace

struct SkinArchive::Reader {
  MemoryFile file;
  unzFile zip = nullptr;
  // Every entry's name (in archive order) and where its header sits in the central
  // directory, read in one pass when the archive opens: a lookup by name then needs no
  // walk over the directory.
  std::vector<std::pair<std::string, unz64_file_pos>> entries;
  std::unordered_map<std::string_view, unz64_file_pos> byName;
  ~Reader() {
    if (zip) unzClose(zip);
  }
  // An entry whose header cannot be read ends the index, as it ends a walk over the
  // directory: the entries after it are not found.
  void IndexEntries() {
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
      char name[1024];
      unz_file_info64 info{};
      unz64_file_pos position{};
      if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
              UNZ_OK ||
          unzGetFilePos64(zip, &position) != UNZ_OK) {
        break;
      }
      entries.emplace_back(name, position);
    }
    byName.reserve(entries.size());
    // Of two entries with one name, the first is found, as a walk from the start finds it.
    for (const auto& [name, position] : entries) byName.emplace(name, position);
  }
};

SkinArchive::SkinArchive(std::unique_ptr<Reader> reader) : m_reader(std::move(reader)) {}
SkinArchive::~SkinArchive() = default;

std::unique_ptr<SkinArchive> SkinArchive::Open(std::span<const unsigned char> data) {
  if (data.empty()) return nullptr;
  auto reader = std::make_unique<Reader>();
  reader->file.data = data;
  zlib_filefunc64_def io{};
  io.zopen64_file = OpenMemory;
  io.zread_file = ReadMemory;
  io.zwrite_file = WriteNothing;
  io.ztell64_file = TellMemory;
  io.zseek64_file = SeekMemory;
  io.zclose_file = CloseMemory;
  io.zerror_file = NoError;
  io.opaque = &reader->file;
  reader->zip = unzOpen2_64("skin", &io);
  if (reader->zip == nullptr) return nullptr;
  reader->IndexEntries();
  return std::unique_ptr<SkinArchive>(new SkinArchive(std::move(reader)));
}

std::vector<std::string> SkinArchive::EntryNames() const {
  std::vector<std::string> names;
  names.reserve(m_reader->entries.size());
  for (const auto& entry : m_reader->entries) names.push_back(entry.first);
  return names;
}

bool SkinArchive::Read(const std::string& name, std::vector<unsigned char>& out) const {
  std::lock_guard lock(m_mutex);
  out.clear();
  unzFile zip = m_reader->zip;
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  // Exact, case-sensitive names; names longer than the format allows are not there.
  if (name.size() >= kLongestLookup) return false;
  const auto found = m_reader->byName.find(name);
  if (found == m_reader->byName.end() || unzGoToFilePos64(zip, &found->second) != UNZ_OK)
    return false;
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
      info.uncompressed_size > kMaxEntrySize) {
    return false;
  }
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
  out.resize(static_cast<size_t>(info.uncompressed_size));
  size_t done = 0;
  bool failed = false;
  while (done < out.size()) {
    const unsigned chunk = static_cast<unsigned>(std::min<size_t>(out.size() - done, 1u << 20));
    const int n = unzReadCurrentFile(zip, out.data() + done, chunk);
    if (n <= 0) {
      failed = true;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // Closing after the whole entry was read checks its checksum.
  const int closed = unzCloseCurrentFile(zip);
  if (failed || closed != UNZ_OK) {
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
