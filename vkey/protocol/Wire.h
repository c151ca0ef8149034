// Field encoding of the key protocol: little-endian integers and length-prefixed
// strings and byte strings. Every read is bounded by the caller's limit and by the
// bytes actually present; the first failed read poisons the reader so that a
// handler can read all its fields and check once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/Secrets/SecretString.h"
#include "vkey/protocol/WipedBytes.h"

namespace vkey::proto {

class Writer {
 public:
  void u8(uint8_t v) { out_.push_back(v); }
  void u16(uint16_t v);
  void u32(uint32_t v);
  void boolean(bool v) { u8(v ? 1 : 0); }
  // A string: 16-bit length, then the bytes (no terminator).
  void str(std::string_view s);
  // A byte string: 32-bit length, then the bytes.
  void bytes(std::span<const uint8_t> b);
  // Raw bytes of a size both sides know.
  void fixed(std::span<const uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }

  const WipedBytes& data() const { return out_; }
  WipedBytes take() { return std::move(out_); }

 private:
  WipedBytes out_;
};

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> in) : in_(in) {}

  uint8_t u8();
  uint16_t u16();
  uint32_t u32();
  // Only 0 and 1 are booleans; anything else fails the reader.
  bool boolean();
  // Fails on a length above maxLen, on a zero byte inside, or on a short buffer.
  std::string str(size_t maxLen);
  // The same for a PIN or words: read straight into a string that wipes itself.
  secrets::SecretString secret(size_t maxLen);
  std::vector<uint8_t> bytes(size_t maxLen);
  // Fills out completely or fails.
  void fixed(std::span<uint8_t> out);
  // A count of repeated items, refused above maxCount.
  uint32_t count(uint32_t maxCount);

  bool ok() const { return ok_; }
  // True when every read succeeded and nothing is left over.
  bool finish() const { return ok_ && pos_ == in_.size(); }
  void fail() { ok_ = false; }

 private:
  bool take(size_t n, std::span<const uint8_t>& out);

  std::span<const uint8_t> in_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace vkey::proto
