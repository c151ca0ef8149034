// The key's names for age: the recipient "age1morvane1…" carries the key pair's public
// key, the identity "AGE-PLUGIN-MORVANE-1…" names the key by its serial and holds no
// secret. Both are Bech32 texts that age maps to the program age-plugin-morvane.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "common/SkfAbi/SkfApi.h"

namespace core {

inline constexpr char kAgeRecipientHrp[] = "age1morvane";
inline constexpr char kAgeIdentityHrp[] = "AGE-PLUGIN-MORVANE-";

/// An SM2 public key as a compressed point: 0x02 or 0x03, then X (32 bytes).
using CompressedPoint = std::array<uint8_t, 33>;
/// The first four bytes of SHA-256 over the compressed point: lets a stanza or an
/// identity say which key pair it is for without the key being asked.
using KeyTag = std::array<uint8_t, 4>;

/// The point of a 256-bit key blob; nullopt for any other size.
std::optional<CompressedPoint> CompressPublicKey(const ECCPUBLICKEYBLOB& blob);

std::string EncodeAgeRecipient(const CompressedPoint& point);
/// nullopt unless the text is a recipient of ours with a 33-byte point starting 02 or
/// 03 (whether it lies on the curve is checked where it is used).
std::optional<CompressedPoint> DecodeAgeRecipient(const std::string& text);

/// Which proof of the owner the plugin asks for first; the other is the fallback.
enum class FirstProof : uint8_t { Finger = 0, Pin = 1 };

struct AgeIdentity {
  std::string serial;  // printable ASCII, 1 to 64 characters
  KeyTag keyTag{};     // the key pair the key held when the identity was made
  FirstProof first = FirstProof::Finger;
};

/// Empty when the serial is not 1 to 64 printable ASCII characters.
std::string EncodeAgeIdentity(const AgeIdentity& identity);
std::optional<AgeIdentity> DecodeAgeIdentity(const std::string& text);

}  // namespace core
