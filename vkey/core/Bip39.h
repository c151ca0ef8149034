// BIP39 mnemonics over the English word list: entropy to words, words back to
// entropy with the checksum checked, and the seed.
#ifndef VKEY_CORE_BIP39_H
#define VKEY_CORE_BIP39_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vkey::bip39 {

inline constexpr size_t kWordCount = 2048;
inline constexpr size_t kSeedBytes = 64;

// The 2048 words in list order.
const std::array<std::string_view, kWordCount>& EnglishWords();
// Index of a lower-case word in the list, or nullopt.
std::optional<uint16_t> WordIndex(std::string_view word);

// Words for 16, 20, 24, 28 or 32 bytes of entropy, joined by single spaces.
// Empty for any other size.
std::string EntropyToPhrase(std::span<const uint8_t> entropy);

// Splits text on runs of spaces, CR and LF, lower-cases ASCII letters, and checks
// that the words are in the list, their count is wordCount and the checksum holds.
// Returns the words single-spaced, or nullopt.
std::optional<std::string> NormalizePhrase(std::string_view text, size_t wordCount);

// PBKDF2-HMAC-SHA512 of the phrase, salt "mnemonic" + passphrase, 2048 rounds.
std::array<uint8_t, kSeedBytes> PhraseToSeed(std::string_view phrase,
                                             std::string_view passphrase = {});

}  // namespace vkey::bip39

#endif  // VKEY_CORE_BIP39_H
