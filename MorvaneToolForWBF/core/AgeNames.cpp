#include "MorvaneToolForWBF/core/AgeNames.h"

#include <vector>

#include "MorvaneToolForWBF/core/Bech32.h"

namespace core {

namespace {

// Identity layout: version, first proof, key tag (4 bytes), serial.
constexpr uint8_t kIdentityVersion = 1;
constexpr size_t kIdentityHeader = 2 + sizeof(KeyTag);
constexpr size_t kMaxSerial = 64;

bool IsSerial(const std::string& serial) {
  if (serial.empty() || serial.size() > kMaxSerial) return false;
  for (char c : serial) {
    if (c < 33 || c > 126) return false;
  }
  return true;
}

std::string Lower(const char* text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::optional<CompressedPoint> CompressPublicKey(const ECCPUBLICKEYBLOB& blob) {
  if (blob.BitLen != 256) return std::nullopt;
  CompressedPoint point{};
  point[0] = (blob.YCoordinate[63] & 1) ? 0x03 : 0x02;
  for (size_t i = 0; i < 32; ++i) point[1 + i] = blob.XCoordinate[32 + i];
  return point;
}

std::string EncodeAgeRecipient(const CompressedPoint& point) {
  return Bech32Encode(kAgeRecipientHrp, std::vector<uint8_t>(point.begin(), point.end()));
}

std::optional<CompressedPoint> DecodeAgeRecipient(const std::string& text) {
  const auto decoded = Bech32Decode(text);
  if (!decoded || decoded->hrp != kAgeRecipientHrp) return std::nullopt;
  CompressedPoint point{};
  if (decoded->bytes.size() != point.size()) return std::nullopt;
  if (decoded->bytes[0] != 0x02 && decoded->bytes[0] != 0x03) return std::nullopt;
  for (size_t i = 0; i < point.size(); ++i) point[i] = decoded->bytes[i];
  return point;
}

std::string EncodeAgeIdentity(const AgeIdentity& identity) {
  if (!IsSerial(identity.serial)) return {};
  std::vector<uint8_t> bytes;
  bytes.reserve(kIdentityHeader + identity.serial.size());
  bytes.push_back(kIdentityVersion);
  bytes.push_back(static_cast<uint8_t>(identity.first));
  for (uint8_t b : identity.keyTag) bytes.push_back(b);
  for (char c : identity.serial) bytes.push_back(static_cast<uint8_t>(c));
  return Bech32Encode(kAgeIdentityHrp, bytes);
}

std::optional<AgeIdentity> DecodeAgeIdentity(const std::string& text) {
  const auto decoded = Bech32Decode(text);
  if (!decoded || decoded->hrp != Lower(kAgeIdentityHrp)) return std::nullopt;
  const std::vector<uint8_t>& bytes = decoded->bytes;
  if (bytes.size() <= kIdentityHeader || bytes[0] != kIdentityVersion || bytes[1] > 1) {
    return std::nullopt;
  }
  AgeIdentity identity;
  identity.first = static_cast<FirstProof>(bytes[1]);
  for (size_t i = 0; i < identity.keyTag.size(); ++i) identity.keyTag[i] = bytes[2 + i];
  identity.serial.assign(bytes.begin() + kIdentityHeader, bytes.end());
  if (!IsSerial(identity.serial)) return std::nullopt;
  return identity;
}

}  // namespace core
