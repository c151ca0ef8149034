/*
 * Checks the BIP39 functions against fixed answers, in both directions where the data allows it.
 * The word list is pinned by a digest, then a shared table drives entropy to phrase, phrase to
 * normalized phrase, and phrase to seed. The later tests reuse entries of that table by index for
 * the seed without a passphrase and for normalizing untidy input, so its order matters. The last
 * test feeds phrases that must give no result.
 */
#include "vkey/core/Bip39.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TempDir.h"

namespace vkey::bip39 {
namespace {

using test::ToHex;

// Reads two digits per byte, so "7f80" gives 0x7f, 0x80. An odd last digit is dropped silently,
// and a pair that does not start with a hex digit makes std::stoi throw.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  // Comparing i + 1 with the size, not i with size - 1, keeps an empty string from wrapping the
  // unsigned subtraction.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// The digest covers each word followed by a newline, the last one included, so a changed spelling,
// order or count of words fails here.
TEST(Bip39, EmbeddedListIsThePublishedEnglishList) {
  std::string text;
  for (std::string_view word : EnglishWords()) {
    text += word;
    text += '\n';
  }
  uint8_t digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const uint8_t*>(text.data()), text.size(), digest);
  EXPECT_EQ(ToHex(digest, sizeof digest),
            "2f5eed53a4727b4bf8880d8f3f199efc90e58503646d9ff8eff3a2ed3b24dbda");
  // Word lookup is a binary search over the list.
  EXPECT_TRUE(std::is_sorted(EnglishWords().begin(), EnglishWords().end()));
}

// Entropy and seed are hex text. The seed is compared as a string with ToHex output, so its digits
// must stay in the same letter case.
struct Vector {
  const char* entropy;
  const char* words;
  const char* seedTrezor;
};

// Published BIP39 vectors (passphrase "TREZOR").
const Vector kVectors[] = {
    {"00000000000000000000000000000000",
     "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
     "about",
     "c55257c360c07c72029aebc1b53c05ed0362ada38ead3e3e9efa3708e53495531f09a6987599d18264c1e1c92f"
     "2cf141630c7a3c4ab7c81b2f001698e7463b04"},
    {"7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f",
     "legal winner thank year wave sausage worth useful legal winner thank yellow",
     "2e8905819b8723fe2c1d161860e5ee1830318dbf49a83bd451cfb8440c28bd6fa457fe1296106559a3c80937a1"
     "c1069be3a3a5bd381ee6260e8d9739fce1f607"},
    {"80808080808080808080808080808080",
     "letter advice cage absurd amount doctor acoustic avoid letter advice cage above",
     "d71de856f81a8acc65e6fc851a38d4d7ec216fd0796d0a6827a3ad6ed5511a30fa280f12eb2e47ed2ac03b5c46"
     "2a0358d18d69fe4f985ec81778c1b370b652a8"},
    {"ffffffffffffffffffffffffffffffff", "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong",
     "ac27495480225222079d7be181583751e86f571027b0497b5b5d11218e0a8a13332572917f0f8e5a589620c6f1"
     "5b11c61dee327651a14c34e18231052e48c069"},
    {"9e885d952ad362caeb4efe34a8e91bd2",
     "ozone drill grab fiber curtain grace pudding thank cruise elder eight picnic",
     "274ddc525802f7c828d8ef7ddbcdc5304e87ac3535913611fbbfa986d0c9e5476c91689f9c8a54fd55bd38606a"
     "a6a8595ad213d4c9c9f9aca3fb217069a41028"},
    {"0000000000000000000000000000000000000000000000000000000000000000",
     "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
     "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
     "abandon art",
     "bda85446c68413707090a52022edd26a1c9462295029f2e60cd7c4f2bbd3097170af7a4d73245cafa9c3cca8d5"
     "61a7c3de6f5d4a10be8ed2a5e608d68f92fcc8"},
};

TEST(Bip39, PublishedVectors) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.entropy);
    const std::vector<uint8_t> entropy = FromHex(v.entropy);
    EXPECT_EQ(EntropyToPhrase(entropy), v.words);
    // Every 32 bits of entropy bring one checksum bit, and 33 bits make three 11-bit words: 16
    // bytes give 12 words, 32 bytes give 24.
    const size_t wordCount = entropy.size() * 3 / 4;
    EXPECT_EQ(NormalizePhrase(v.words, wordCount), std::optional<std::string>(v.words));
    // Starts from the table's words, not from the phrase computed above, so an error in one step
    // does not spread to the other.
    const auto seed = PhraseToSeed(v.words, "TREZOR");
    EXPECT_EQ(ToHex(seed.data(), seed.size()), v.seedTrezor);
  }
}

// Same words as the first table entry but without "TREZOR", so the seed must differ from the one
// stored there.
TEST(Bip39, EmptyPassphraseSeedUsesSaltMnemonic) {
  const auto seed = PhraseToSeed(kVectors[0].words);
  EXPECT_EQ(ToHex(seed.data(), seed.size()),
            "5eb00bbddcf069084889a8ab9155568165f5c453ccb85e70811aaed6f6da5fc19a5ac40b389cd370d08620"
            "6dec8aa6c43daea6690f20ad3d8d48b2d2ce9e38e4");
}

// Runs of spaces, CR LF, blank lines and capitals must all reduce to lower-case words with single
// spaces between them.
TEST(Bip39, NormalizeToleratesSeparatorsAndCase) {
  const std::string expected = kVectors[1].words;
  EXPECT_EQ(NormalizePhrase("  LEGAL winner\r\nThank year\n\nwave sausage   worth useful legal "
                            "WINNER thank yellow\r\n",
                            12),
            expected);
}

// Replacing the final "yellow" with "year" keeps twelve listed words, so only the checksum can
// reject that phrase.
TEST(Bip39, NormalizeRejectsBadPhrases) {
  const char* const kBad[] = {
      // wrong checksum: the last word changed
      "legal winner thank year wave sausage worth useful legal winner thank year",
      // a word not in the list
      "legal winner thank year wave sausage worth useful legal winner thank yellowish",
      "legal winner thank year wave sausage worth useful legal winnerr thank yellow",
      // eleven and thirteen words
      "legal winner thank year wave sausage worth useful legal winner thank",
      "legal winner thank year wave sausage worth useful legal winner thank yellow zoo",
      // a tab is not a separator
      "legal\twinner thank year wave sausage worth useful legal winner thank yellow",
      "",
  };
  for (const char* phrase : kBad) {
    EXPECT_FALSE(NormalizePhrase(phrase, 12).has_value()) << phrase;
  }
}

}  // namespace
}  // namespace vkey::bip39
