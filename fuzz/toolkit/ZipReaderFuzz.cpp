// Feeds arbitrary bytes to the skin archive reader and reads every entry it lists. The
// same bytes go to the zip library's unzip as a second opinion: whatever entry the
// reader returns, unzip must find in the same directory and read to the same bytes.
#include <minizip/unzip.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "SkinArchive.h"

namespace {

// unzip reads through file callbacks; these serve the fuzzer's bytes.
struct MemoryFile {
  std::span<const unsigned char> data;
  ZPOS64_T position = 0;
};

voidpf ZCALLBACK OpenMemory(voidpf opaque, const void*, int) {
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
  const ZPOS64_T size = file->data.size();
  const ZPOS64_T base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                        : origin == ZLIB_FILEFUNC_SEEK_CUR ? file->position
                                                           : size;
  if (offset > size || base > size - offset) return -1;
  file->position = base + offset;
  return 0;
}

int ZCALLBACK NoError(voidpf, voidpf) {
  return 0;
}

class Unzip {
 public:
  explicit Unzip(std::span<const unsigned char> data) {
    m_file.data = data;
    zlib_filefunc64_def io{};
    io.zopen64_file = OpenMemory;
    io.zread_file = ReadMemory;
    io.zwrite_file = WriteNothing;
    io.ztell64_file = TellMemory;
    io.zseek64_file = SeekMemory;
    io.zclose_file = NoError;
    io.zerror_file = NoError;
    io.opaque = &m_file;
    m_zip = unzOpen2_64("fuzz", &io);
  }
  ~Unzip() {
    if (m_zip) unzClose(m_zip);
  }
  Unzip(const Unzip&) = delete;
  Unzip& operator=(const Unzip&) = delete;

  // Every name in directory order, or nothing when a header cannot be read.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    if (!m_zip) return names;
    int rc = unzGoToFirstFile(m_zip);
    for (; rc == UNZ_OK; rc = unzGoToNextFile(m_zip)) {
      unz_file_info64 info{};
      if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return {};
      std::string name(info.size_filename, '\0');
      if (unzGetCurrentFileInfo64(m_zip, &info, name.data(), info.size_filename, nullptr, 0,
                                  nullptr, 0) != UNZ_OK)
        return {};
      names.push_back(std::move(name));
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE) return {};
    return names;
  }

  // Reads the `index`th entry whole; false when unzip refuses it.
  bool Read(size_t index, std::vector<unsigned char>& out) {
    out.clear();
    int rc = unzGoToFirstFile(m_zip);
    for (size_t i = 0; i < index && rc == UNZ_OK; ++i) rc = unzGoToNextFile(m_zip);
    unz_file_info64 info{};
    if (rc != UNZ_OK ||
        unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.uncompressed_size > toolkit::SkinArchive::kMaxEntrySize ||
        unzOpenCurrentFile(m_zip) != UNZ_OK)
      return false;
    out.resize(static_cast<size_t>(info.uncompressed_size));
    size_t done = 0;
    while (done < out.size()) {
      const int n =
          unzReadCurrentFile(m_zip, out.data() + done, static_cast<unsigned>(out.size() - done));
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    return unzCloseCurrentFile(m_zip) == UNZ_OK && done == out.size();
  }

 private:
  MemoryFile m_file;
  unzFile m_zip = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const unsigned char> bytes(data, size);
  auto archive = toolkit::SkinArchive::Open(bytes);
  if (!archive) return 0;
  const std::vector<std::string> names = archive->EntryNames();
  Unzip unzip(bytes);
  // Where unzip sees another directory (it also takes archives with bytes before them),
  // entries are not compared; the reader is still run over every one.
  const bool sameDirectory = unzip.Names() == names;
  std::vector<unsigned char> out;
  std::vector<unsigned char> expected;
  for (size_t i = 0; i < names.size(); ++i) {
    const bool read = archive->Read(names[i], out);
    if (!read && !out.empty()) std::abort();
    // Of two entries with one name, the first is the one read.
    const bool first = std::find(names.begin(), names.end(), names[i]) == names.begin() + i;
    if (read && sameDirectory && first && (!unzip.Read(i, expected) || expected != out))
      std::abort();
  }
  archive->Read("UIMsg.xml", out);
  return 0;
}
