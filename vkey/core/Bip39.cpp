#include "vkey/core/Bip39.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>

#include "common/Secrets/Wipe.h"

namespace vkey::bip39 {
namespace {

constexpr size_t kBitsPerWord = 11;

bool IsSeparator(char c) {
  return c == ' ' || c == '\r' || c == '\n';
}

// Bit i of data, most significant bit first.
int BitAt(std::span<const uint8_t> data, size_t i) {
  return (data[i / 8] >> (7 - i % 8)) & 1;
}

}  // namespace

std::optional<uint16_t> WordIndex(std::string_view word) {
  const auto& words = EnglishWords();
  auto it = std::lower_bound(words.begin(), words.end(), word);
  if (it == words.end() || *it != word) return std::nullopt;
  return static_cast<uint16_t>(it - words.begin());
}

std::string EntropyToPhrase(std::span<const uint8_t> entropy) {
  const size_t size = entropy.size();
  if (size < 16 || size > 32 || size % 4 != 0) return {};
  std::array<uint8_t, 33> bits{};  // entropy followed by the first byte of its hash
  std::copy(entropy.begin(), entropy.end(), bits.begin());
  std::array<uint8_t, SHA256_DIGEST_LENGTH> hash{};
  SHA256(entropy.data(), size, hash.data());
  bits[size] = hash[0];
  const size_t wordCount = (size * 8 + size / 4) / kBitsPerWord;
  std::string phrase;
  for (size_t w = 0; w < wordCount; ++w) {
    uint32_t index = 0;
    for (size_t b = 0; b < kBitsPerWord; ++b) index = (index << 1) | BitAt(bits, w * 11 + b);
    if (w) phrase += ' ';
    phrase += EnglishWords()[index];
  }
  secrets::Wipe(bits.data(), bits.size());
  return phrase;
}

std::optional<std::string> NormalizePhrase(std::string_view text, size_t wordCount) {
  if (wordCount < 12 || wordCount > 24 || wordCount % 3 != 0) return std::nullopt;
  std::vector<uint16_t> indices;
  std::string phrase;
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && IsSeparator(text[pos])) ++pos;
    size_t end = pos;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    if (end == pos) break;
    if (indices.size() == wordCount || end - pos > 8) return std::nullopt;  // words are <= 8
    std::string word(text.substr(pos, end - pos));
    for (char& c : word) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    auto index = WordIndex(word);
    if (!index) return std::nullopt;
    indices.push_back(*index);
    if (!phrase.empty()) phrase += ' ';
    phrase += word;
    pos = end;
  }
  if (indices.size() != wordCount) return std::nullopt;

  // Rebuild entropy and checksum from the 11-bit indices.
  const size_t totalBits = wordCount * kBitsPerWord;
  const size_t checksumBits = totalBits / 33;
  const size_t entropyBytes = (totalBits - checksumBits) / 8;
  std::array<uint8_t, 33> bits{};
  for (size_t w = 0; w < wordCount; ++w) {
    for (size_t b = 0; b < kBitsPerWord; ++b) {
      const size_t i = w * kBitsPerWord + b;
      if ((indices[w] >> (10 - b)) & 1) bits[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    }
  }
  std::array<uint8_t, SHA256_DIGEST_LENGTH> hash{};
  SHA256(bits.data(), entropyBytes, hash.data());
  const uint8_t mask = static_cast<uint8_t>(0xFF << (8 - checksumBits));
  const bool checksumOk = (bits[entropyBytes] & mask) == (hash[0] & mask);
  secrets::Wipe(bits.data(), bits.size());
  if (!checksumOk) {
    secrets::Wipe(phrase.data(), phrase.size());
    return std::nullopt;
  }
  return phrase;
}

std::array<uint8_t, kSeedBytes> PhraseToSeed(std::string_view phrase, std::string_view passphrase) {
  std::string salt = "mnemonic";
  salt += passphrase;
  std::array<uint8_t, kSeedBytes> seed{};
  PKCS5_PBKDF2_HMAC(phrase.data(), static_cast<int>(phrase.size()),
                    reinterpret_cast<const unsigned char*>(salt.data()),
                    static_cast<int>(salt.size()), 2048, EVP_sha512(), kSeedBytes, seed.data());
  secrets::Wipe(salt.data(), salt.size());
  return seed;
}

}  // namespace vkey::bip39
