#include "vkey/protocol/Wire.h"

#include <algorithm>
#include <cstring>

namespace vkey::proto {

void Writer::u16(uint16_t v) {
  out_.push_back(static_cast<uint8_t>(v));
  out_.push_back(static_cast<uint8_t>(v >> 8));
}

void Writer::u32(uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out_.push_back(static_cast<uint8_t>(v >> shift));
}

void Writer::str(std::string_view s) {
  const size_t n = std::min<size_t>(s.size(), UINT16_MAX);
  u16(static_cast<uint16_t>(n));
  out_.insert(out_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}

void Writer::bytes(std::span<const uint8_t> b) {
  u32(static_cast<uint32_t>(b.size()));
  fixed(b);
}

bool Reader::take(size_t n, std::span<const uint8_t>& out) {
  if (!ok_ || in_.size() - pos_ < n) {
    ok_ = false;
    return false;
  }
  out = in_.subspan(pos_, n);
  pos_ += n;
  return true;
}

uint8_t Reader::u8() {
  std::span<const uint8_t> b;
  return take(1, b) ? b[0] : 0;
}

uint16_t Reader::u16() {
  std::span<const uint8_t> b;
  if (!take(2, b)) return 0;
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t Reader::u32() {
  std::span<const uint8_t> b;
  if (!take(4, b)) return 0;
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

bool Reader::boolean() {
  const uint8_t v = u8();
  if (v > 1) ok_ = false;
  return ok_ && v == 1;
}

std::string Reader::str(size_t maxLen) {
  const uint16_t n = u16();
  if (n > maxLen) ok_ = false;
  std::span<const uint8_t> b;
  if (!take(n, b)) return {};
  if (std::find(b.begin(), b.end(), uint8_t{0}) != b.end()) {
    ok_ = false;
    return {};
  }
  return std::string(b.begin(), b.end());
}

secrets::SecretString Reader::secret(size_t maxLen) {
  const uint16_t n = u16();
  if (n > maxLen) ok_ = false;
  std::span<const uint8_t> b;
  if (!take(n, b)) return {};
  const std::string_view text(reinterpret_cast<const char*>(b.data()), b.size());
  if (text.find('\0') != std::string_view::npos) {
    ok_ = false;
    return {};
  }
  return secrets::SecretString(text);
}

std::vector<uint8_t> Reader::bytes(size_t maxLen) {
  const uint32_t n = u32();
  if (n > maxLen) ok_ = false;
  std::span<const uint8_t> b;
  if (!take(n, b)) return {};
  return std::vector<uint8_t>(b.begin(), b.end());
}

void Reader::fixed(std::span<uint8_t> out) {
  std::span<const uint8_t> b;
  if (take(out.size(), b)) {
    std::copy(b.begin(), b.end(), out.begin());
  } else {
    std::fill(out.begin(), out.end(), uint8_t{0});
  }
}

uint32_t Reader::count(uint32_t maxCount) {
  const uint32_t n = u32();
  if (n > maxCount) ok_ = false;
  return ok_ ? n : 0;
}

}  // namespace vkey::proto
