// The stanza this plugin writes for a recipient "age1morvane1…":
//
//   -> morvane-sm2 TAG
//   BASE64( WRAPPED_FILE_KEY || SM2_CIPHERTEXT )
//
// TAG is the Base64 of the first four bytes of SHA-256 over the recipient's compressed
// SM2 point. SM2_CIPHERTEXT is the GM/T 0009 DER form (SEQUENCE of INTEGER x, INTEGER y,
// OCTET STRING hash (32 bytes), OCTET STRING ciphertext) of a random 16-byte SM4 key,
// encrypted to the recipient's public key, as OpenSSL's SM2 encryption writes it.
// WRAPPED_FILE_KEY (16 bytes) is the 16-byte file key encrypted under that SM4 key as one
// SM4-ECB block without padding. The key imports the SM4 key with its private key and
// decrypts the block, so the file key is what leaves it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "MorvaneToolForWBF/age/Stanza.h"
#include "MorvaneToolForWBF/core/AgeNames.h"

namespace agep {

inline constexpr char kSm2StanzaType[] = "morvane-sm2";
inline constexpr size_t kFileKeySize = 16;
using FileKey = std::array<uint8_t, kFileKeySize>;

core::KeyTag KeyTagOf(const core::CompressedPoint& point);
std::string KeyTagText(const core::KeyTag& tag);

/// A stanza's fields, checked for shape only; nothing is decrypted.
struct Sm2Stanza {
  core::KeyTag tag{};
  std::array<uint8_t, kFileKeySize> wrappedFileKey{};
  /// The SM2 ciphertext as the smart-key standard's ECCCIPHERBLOB: X and Y each in a
  /// 64-byte field, right-aligned; HASH (32 bytes); CipherLen (32-bit, little-endian);
  /// Cipher (CipherLen bytes).
  std::vector<uint8_t> cipherBlob;
};

/// nullopt when a stanza of our type is malformed: other than one argument, a tag that
/// is not 4 bytes of canonical Base64, or a body that is not 16 bytes and one DER
/// ciphertext of a 16-byte key with nothing after it.
std::optional<Sm2Stanza> ParseSm2Stanza(const Stanza& stanza);

/// The standard's ECCCIPHERBLOB bytes of one DER ciphertext that fills `der` exactly;
/// nullopt on anything else (coordinates over 32 bytes, a hash not of 32 bytes, a
/// ciphertext longer than `maxCipher`).
std::optional<std::vector<uint8_t>> DerCiphertextToCipherBlob(const std::vector<uint8_t>& der,
                                                              size_t maxCipher = 1024);

}  // namespace agep
