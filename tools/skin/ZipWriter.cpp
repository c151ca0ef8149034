/*
 * Builds a zip archive through minizip, which does its file work through the callbacks below on a
 * stdio stream. Create hands minizip the address of a File, and OpenFile leaves the stream there,
 * so that Add can ask where the next local header will start. Add writes one whole entry per call,
 * padding the header when its data must be aligned. Close, or failing that the destructor, ends
 * the archive.
 */
#include "tools/skin/ZipWriter.h"

#include <minizip/zip.h>

#include <climits>
#include <vector>

namespace skin {

namespace {

// The file callbacks minizip writes through; `opaque` is the writer's File.
voidpf OpenFile(voidpf opaque, const void* path, int mode) {
  // Only a new archive is written.
  if ((mode & ZLIB_FILEFUNC_MODE_CREATE) == 0) return nullptr;
  auto* file = static_cast<ZipWriter::File*>(opaque);
  file->stream = std::fopen(static_cast<const char*>(path), "wb");
  return file->stream;
}

uLong ReadFile(voidpf, voidpf stream, void* buffer, uLong size) {
  return static_cast<uLong>(std::fread(buffer, 1, size, static_cast<std::FILE*>(stream)));
}

uLong WriteFile(voidpf, voidpf stream, const void* buffer, uLong size) {
  return static_cast<uLong>(std::fwrite(buffer, 1, size, static_cast<std::FILE*>(stream)));
}

ZPOS64_T TellFile(voidpf, voidpf stream) {
  const off_t at = ftello(static_cast<std::FILE*>(stream));
  return at < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(at);
}

long SeekFile(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  int whence = SEEK_SET;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) whence = SEEK_CUR;
  if (origin == ZLIB_FILEFUNC_SEEK_END) whence = SEEK_END;
  // minizip seeks back to fill in an entry's checksum and sizes, then returns to the end; 0 means
  // success.
  return fseeko(static_cast<std::FILE*>(stream), static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
}

int CloseFile(voidpf opaque, voidpf stream) {
  // Cleared before fclose so that Add sees no open file instead of a dangling stream.
  static_cast<ZipWriter::File*>(opaque)->stream = nullptr;
  return std::fclose(static_cast<std::FILE*>(stream));
}

int FileError(voidpf, voidpf stream) {
  return std::ferror(static_cast<std::FILE*>(stream));
}

constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kExtraRecordHeaderSize = 4;
// An extra-field id of no registered meaning: readers skip the record.
constexpr unsigned kPaddingExtraId = 0x5044;

}  // namespace

std::unique_ptr<ZipWriter> ZipWriter::Create(const std::string& path) {
  auto file = std::make_unique<File>();
  zlib_filefunc64_def io{};
  io.zopen64_file = OpenFile;
  io.zread_file = ReadFile;
  io.zwrite_file = WriteFile;
  io.ztell64_file = TellFile;
  io.zseek64_file = SeekFile;
  io.zclose_file = CloseFile;
  io.zerror_file = FileError;
  // The File lives on the heap, so this address still holds after the unique_ptr moves into the
  // writer.
  io.opaque = file.get();
  zipFile handle = zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &io);
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<ZipWriter>(new ZipWriter(handle, std::move(file)));
}

ZipWriter::~ZipWriter() {
  // m_file is destroyed after this body, so the callbacks can still use it here.
  if (m_handle != nullptr) zipClose(m_handle, nullptr);
}

bool ZipWriter::Add(const std::string& name, std::span<const unsigned char> data, Method method,
                    size_t alignment) {
  // minizip takes the length as an unsigned int, so a larger size would be cut short by the cast
  // below.
  if (m_handle == nullptr || m_file->stream == nullptr || data.size() > UINT_MAX) return false;
  if (alignment == 0 || (alignment & (alignment - 1)) != 0) return false;
  // Only stored data can be used in place, so alignment of deflated data is refused.
  if (alignment > 1 && method != Method::kStored) return false;
  // The local header goes where the file stands now (minizip starts each entry there).
  std::vector<unsigned char> padding;
  if (alignment > 1) {
    const off_t at = ftello(m_file->stream);
    if (at < 0) return false;
    const size_t dataAt = static_cast<size_t>(at) + kLocalHeaderSize + name.size();
    // With alignment 64 and dataAt 140, 140 % 64 is 12 and fill is 52. With dataAt 190 fill is 2,
    // too small for a record, so it becomes 66 and the data starts at 256.
    size_t fill = (alignment - dataAt % alignment) % alignment;
    // A record needs its own four bytes; less than that waits for the next multiple.
    if (fill != 0 && fill < kExtraRecordHeaderSize) fill += alignment;
    if (fill != 0) {
      padding.assign(fill, 0);
      // The length field counts only the bytes after the record's own header: a fill of 52 stores
      // 48, low byte first.
      const size_t length = fill - kExtraRecordHeaderSize;
      padding[0] = kPaddingExtraId & 0xFF;
      padding[1] = kPaddingExtraId >> 8;
      padding[2] = static_cast<unsigned char>(length & 0xFF);
      padding[3] = static_cast<unsigned char>(length >> 8);
    }
  }
  const int zipMethod = method == Method::kStored ? 0 : Z_DEFLATED;
  zip_fileinfo info{};
  if (zipOpenNewFileInZip64(m_handle, name.c_str(), &info,
                            padding.empty() ? nullptr : padding.data(),
                            static_cast<uInt>(padding.size()), nullptr, 0, nullptr, zipMethod,
                            Z_DEFAULT_COMPRESSION, 0) != ZIP_OK)
    return false;
  const bool written =
      data.empty() ||
      zipWriteInFileInZip(m_handle, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK;
  // The entry is closed first, even after a failed write, so that it is not left open in minizip.
  return zipCloseFileInZip(m_handle) == ZIP_OK && written;
}

bool ZipWriter::Close() {
  if (m_handle == nullptr) return false;
  const int rc = zipClose(m_handle, nullptr);
  m_handle = nullptr;
  return rc == ZIP_OK;
}

}  // namespace skin
