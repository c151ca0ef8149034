// Pictures decoded when the skin is built. Beside a picture "NAME" the skin may hold
// "NAME.pixels", stored without compression: a header and the rows of a 32-bit image,
// kept 16-byte aligned in the archive so that they can be drawn where they lie, with no
// decoder run and no copy made. A skin without them still works: the picture is decoded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace toolkit::skinpixels {

inline constexpr std::string_view kSuffix = ".pixels";
inline constexpr size_t kHeaderSize = 16;
inline constexpr size_t kAlignment = 16;
inline constexpr uint32_t kMagic = 0x31585050;  // "PPX1", little-endian
inline constexpr uint32_t kLargestSide = 16384;

// How each pixel's four bytes read (a native-endian 32-bit value, as Qt keeps them).
enum class Layout : uint32_t { kRgb32 = 1, kArgb32 = 2, kArgb32Premultiplied = 3 };

struct Header {
  uint32_t width = 0;
  uint32_t height = 0;
  Layout layout = Layout::kArgb32;
};

inline void PutLe32(unsigned char* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

inline uint32_t GetLe32(const unsigned char* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

inline std::array<unsigned char, kHeaderSize> Encode(const Header& header) {
  std::array<unsigned char, kHeaderSize> bytes{};
  PutLe32(bytes.data(), kMagic);
  PutLe32(bytes.data() + 4, header.width);
  PutLe32(bytes.data() + 8, header.height);
  PutLe32(bytes.data() + 12, static_cast<uint32_t>(header.layout));
  return bytes;
}

// The header of a whole entry; nothing when the magic, the layout or a side is wrong, or
// when the entry is not exactly the header and its rows.
inline std::optional<Header> Decode(std::span<const unsigned char> entry) {
  if (entry.size() < kHeaderSize || GetLe32(entry.data()) != kMagic) return std::nullopt;
  Header header;
  header.width = GetLe32(entry.data() + 4);
  header.height = GetLe32(entry.data() + 8);
  const uint32_t layout = GetLe32(entry.data() + 12);
  if (layout < static_cast<uint32_t>(Layout::kRgb32) ||
      layout > static_cast<uint32_t>(Layout::kArgb32Premultiplied))
    return std::nullopt;
  header.layout = static_cast<Layout>(layout);
  if (header.width == 0 || header.height == 0 || header.width > kLargestSide ||
      header.height > kLargestSide)
    return std::nullopt;
  // At most 16384 * 16384 * 4 bytes: no overflow in 64 bits.
  const uint64_t rows = uint64_t{header.width} * header.height * 4;
  if (entry.size() - kHeaderSize != rows) return std::nullopt;
  return header;
}

}  // namespace toolkit::skinpixels
