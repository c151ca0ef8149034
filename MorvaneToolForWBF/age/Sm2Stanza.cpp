#include "MorvaneToolForWBF/age/Sm2Stanza.h"

#include "MorvaneToolForWBF/age/Base64.h"
#include "MorvaneToolForWBF/age/Sha256.h"

namespace agep {

namespace {

constexpr uint8_t kDerSequence = 0x30;
constexpr uint8_t kDerInteger = 0x02;
constexpr uint8_t kDerOctetString = 0x04;
constexpr size_t kCoordinateField = 64;
constexpr size_t kHashSize = 32;

// A reader of DER elements over a byte range; every read checks the bounds.
class DerReader {
 public:
  DerReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return at_ == size_; }

  // The contents of the next element with `tag`: definite lengths only, in the
  // shortest form (DER).
  bool Element(uint8_t tag, const uint8_t*& contents, size_t& length) {
    if (size_ - at_ < 2 || data_[at_] != tag) return false;
    size_t pos = at_ + 1;
    const uint8_t first = data_[pos++];
    if (first < 0x80) {
      length = first;
    } else {
      const size_t count = first & 0x7f;
      if (count == 0 || count > 2 || size_ - pos < count || data_[pos] == 0) return false;
      length = 0;
      for (size_t i = 0; i < count; ++i) length = (length << 8) | data_[pos++];
      if (length < 0x80) return false;
    }
    if (size_ - pos < length) return false;
    contents = data_ + pos;
    at_ = pos + length;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// A non-negative DER INTEGER of at most 32 bytes, right-aligned in a 64-byte field.
bool PutCoordinate(const uint8_t* contents, size_t length, std::vector<uint8_t>& out) {
  if (length == 0 || (contents[0] & 0x80) != 0) return false;
  if (length > 1 && contents[0] == 0 && (contents[1] & 0x80) == 0) return false;  // not minimal
  if (contents[0] == 0 && length > 1) {
    ++contents;
    --length;
  }
  if (length > 32) return false;
  out.insert(out.end(), kCoordinateField - length, 0);
  out.insert(out.end(), contents, contents + length);
  return true;
}

}  // namespace

core::KeyTag KeyTagOf(const core::CompressedPoint& point) {
  const Sha256Digest digest = Sha256(point.data(), point.size());
  core::KeyTag tag{};
  for (size_t i = 0; i < tag.size(); ++i) tag[i] = digest[i];
  return tag;
}

std::string KeyTagText(const core::KeyTag& tag) {
  return Base64Encode(tag.data(), tag.size());
}

std::optional<std::vector<uint8_t>> DerCiphertextToCipherBlob(const std::vector<uint8_t>& der,
                                                              size_t maxCipher) {
  DerReader outer(der.data(), der.size());
  const uint8_t* sequence = nullptr;
  size_t sequenceLength = 0;
  if (!outer.Element(kDerSequence, sequence, sequenceLength) || !outer.AtEnd()) {
    return std::nullopt;
  }
  DerReader inner(sequence, sequenceLength);
  const uint8_t* x = nullptr;
  const uint8_t* y = nullptr;
  const uint8_t* hash = nullptr;
  const uint8_t* cipher = nullptr;
  size_t xLength = 0, yLength = 0, hashLength = 0, cipherLength = 0;
  if (!inner.Element(kDerInteger, x, xLength) || !inner.Element(kDerInteger, y, yLength) ||
      !inner.Element(kDerOctetString, hash, hashLength) ||
      !inner.Element(kDerOctetString, cipher, cipherLength) || !inner.AtEnd()) {
    return std::nullopt;
  }
  if (hashLength != kHashSize || cipherLength == 0 || cipherLength > maxCipher) {
    return std::nullopt;
  }
  std::vector<uint8_t> blob;
  blob.reserve(2 * kCoordinateField + kHashSize + 4 + cipherLength);
  if (!PutCoordinate(x, xLength, blob) || !PutCoordinate(y, yLength, blob)) return std::nullopt;
  blob.insert(blob.end(), hash, hash + hashLength);
  for (int shift = 0; shift < 32; shift += 8) {
    blob.push_back(static_cast<uint8_t>((cipherLength >> shift) & 0xff));
  }
  blob.insert(blob.end(), cipher, cipher + cipherLength);
  return blob;
}

std::optional<Sm2Stanza> ParseSm2Stanza(const Stanza& stanza) {
  if (stanza.args.size() != 2 || stanza.Type() != kSm2StanzaType) return std::nullopt;
  const auto tag = Base64Decode(stanza.args[1]);
  Sm2Stanza parsed;
  if (!tag || tag->size() != parsed.tag.size()) return std::nullopt;
  if (stanza.body.size() <= kFileKeySize) return std::nullopt;
  for (size_t i = 0; i < parsed.tag.size(); ++i) parsed.tag[i] = (*tag)[i];
  for (size_t i = 0; i < kFileKeySize; ++i) parsed.wrappedFileKey[i] = stanza.body[i];
  const std::vector<uint8_t> der(stanza.body.begin() + kFileKeySize, stanza.body.end());
  auto blob = DerCiphertextToCipherBlob(der, kFileKeySize);
  if (!blob || blob->size() != 2 * kCoordinateField + kHashSize + 4 + kFileKeySize) {
    return std::nullopt;
  }
  parsed.cipherBlob = std::move(*blob);
  return parsed;
}

}  // namespace agep
