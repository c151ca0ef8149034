/*
 * Checks the SM2 key pair that a key derives from a mnemonic phrase: known phrases must give known
 * values, and a generated phrase must give the same public key when recovered on another key. The
 * pair has to outlive a re-open through the state file, while the words must not appear in that
 * file. A rejected phrase may change neither the pair nor the file. Public keys are mostly
 * compared as whole blobs, so each blob starts zeroed and its padding has to agree too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "TempDir.h"
#include "vkey/core/Bip39.h"
#include "vkey/core/Sm2Derivation.h"

namespace vkey {
namespace {

using test::NewKey;
using test::ReadFile;
using test::Reopen;
using test::TempDir;
using test::ToHex;

// Values computed independently of this code (affine arithmetic over the SM2 curve).
TEST(KeyPair, FixedDerivationVector) {
  TempDir dir;
  auto key = NewKey(dir, "K1");
  ASSERT_TRUE(key);
  ECCPUBLICKEYBLOB blob{};
  ASSERT_EQ(key->RecoverKeyPair("abandon abandon abandon abandon abandon abandon abandon abandon "
                                "abandon abandon abandon about",
                                &blob),
            SAR_OK);
  EXPECT_EQ(blob.BitLen, 256u);
  const uint8_t zeros[32] = {};
  // A 256-bit coordinate takes 32 bytes and sits at the right end of its field: the first 32 bytes
  // are zero and the value starts at offset 32.
  EXPECT_EQ(std::memcmp(blob.XCoordinate, zeros, 32), 0);
  EXPECT_EQ(std::memcmp(blob.YCoordinate, zeros, 32), 0);
  EXPECT_EQ(ToHex(blob.XCoordinate + 32, 32),
            "5430b6cedd6d3c172db3de36947d2c084ccc300561b461095897d0a2f9efd086");
  EXPECT_EQ(ToHex(blob.YCoordinate + 32, 32),
            "7968e242249cf6c8b15e8c75c9c1cd86e111d7f5c047666ab27da2ef49d8c262");

  // Goes beneath VirtualKey, from phrase to seed to private scalar, so a fault in the derivation
  // shows up apart from the curve arithmetic behind a public key.
  const auto seed = bip39::PhraseToSeed(
      "legal winner thank year wave sausage worth useful legal winner thank yellow");
  sm2::Scalar d{};
  ASSERT_TRUE(sm2::DerivePrivateKey(seed, &d));
  EXPECT_EQ(ToHex(d.data(), d.size()),
            "ce06fe23e3472dd6089419abd1141915346fa0b565857816ef063c5e342d67d7");
}

TEST(KeyPair, GenerateThenRecoverOnAnotherKeyGivesTheSamePublicKey) {
  TempDir dir;
  auto first = NewKey(dir, "K1");
  auto second = NewKey(dir, "K2");
  ASSERT_TRUE(first && second);
  ECCPUBLICKEYBLOB none{};
  // A new key has no pair until one is generated or recovered.
  EXPECT_EQ(first->ExportPublicKey(&none), SAR_KEYNOTFOUNTERR);

  std::string words;
  ECCPUBLICKEYBLOB generated{};
  ASSERT_EQ(first->GenerateKeyPair(&words, &generated), SAR_OK);
  // Twelve words joined by single spaces contain 11 of them.
  EXPECT_EQ(std::count(words.begin(), words.end(), ' '), 11);
  // The generated phrase must already be in normal form, so normalising it changes nothing.
  EXPECT_EQ(bip39::NormalizePhrase(words, 12), words);

  ECCPUBLICKEYBLOB recovered{};
  ASSERT_EQ(second->RecoverKeyPair(words, &recovered), SAR_OK);
  EXPECT_EQ(std::memcmp(&generated, &recovered, sizeof generated), 0);

  // The key pair survives a re-open, and the words were never written down.
  first.reset();
  auto reopened = Reopen(dir, "K1");
  ASSERT_TRUE(reopened);
  ECCPUBLICKEYBLOB exported{};
  ASSERT_EQ(reopened->ExportPublicKey(&exported), SAR_OK);
  EXPECT_EQ(std::memcmp(&generated, &exported, sizeof generated), 0);
  // Words are compared with whole values: short ones ("state", "face") also occur
  // inside hex values, and some ("vendor") are field names, the first token of a line.
  // Strings are stored hex-encoded, so look for that form too.
  const std::string stateText = ReadFile(StateFileFor(dir.path(), "K1"));
  const auto hex = [](const std::string& s) {
    return ToHex(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  };
  // These two searches find the phrase only as one piece; words stored separately are left to the
  // token check below.
  EXPECT_EQ(stateText.find(words), std::string::npos);
  EXPECT_EQ(stateText.find(hex(words)), std::string::npos);
  std::set<std::string> tokens;
  std::istringstream stateLines(stateText);
  for (std::string line; std::getline(stateLines, line);) {
    std::istringstream fields(line);
    std::string field;
    fields >> field;  // the field's name
    // Only values are collected: a line "pin_retries 10" adds "10" and not the name.
    for (std::string value; fields >> value;) tokens.insert(value);
  }
  std::istringstream wordStream(words);
  for (std::string word; wordStream >> word;) {
    EXPECT_FALSE(tokens.contains(word)) << word;
    // In hex form "face" would be the token 66616365.
    EXPECT_FALSE(tokens.contains(hex(word))) << word;
  }
  EXPECT_FALSE(reopened->GetKeyStatus().publicKeyFingerprint.empty());
}

TEST(KeyPair, BadMnemonicChangesNothing) {
  TempDir dir;
  auto key = NewKey(dir, "K1");
  ASSERT_TRUE(key);
  std::string words;
  ECCPUBLICKEYBLOB before{};
  ASSERT_EQ(key->GenerateKeyPair(&words, &before), SAR_OK);
  const std::string fileBefore = ReadFile(key->StateFile());

  // In turn: listed words whose last one breaks the checksum, a word that is not in the list, too
  // few words, and an empty phrase. All four get the same answer.
  for (const char* bad :
       {"legal winner thank year wave sausage worth useful legal winner thank year",
        "legal winner thank year wave sausage worth useful legal winner thank notaword",
        "legal winner thank year", ""}) {
    ECCPUBLICKEYBLOB blob{};
    EXPECT_EQ(key->RecoverKeyPair(bad, &blob), SAR_INDATAERR) << bad;
  }
  ECCPUBLICKEYBLOB after{};
  ASSERT_EQ(key->ExportPublicKey(&after), SAR_OK);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  // Comparing the whole file also covers the settings that the exported public key would not show.
  EXPECT_EQ(ReadFile(key->StateFile()), fileBefore);
}

TEST(KeyPair, RecoveryToleratesSpacingLineEndsAndCase) {
  TempDir dir;
  auto key = NewKey(dir, "K1");
  ASSERT_TRUE(key);
  ECCPUBLICKEYBLOB plain{};
  ECCPUBLICKEYBLOB messy{};
  ASSERT_EQ(
      key->RecoverKeyPair(
          "legal winner thank year wave sausage worth useful legal winner thank yellow", &plain),
      SAR_OK);
  // Mixes leading and trailing blanks, runs of spaces, both kinds of line end, an empty line and
  // capitals.
  ASSERT_EQ(key->RecoverKeyPair("\r\n Legal  WINNER thank\r\nyear wave sausage\n\nworth useful "
                                "legal winner   thank Yellow \r\n",
                                &messy),
            SAR_OK);
  // The seed is computed from the text of the phrase, so a single space or capital left in would
  // give a different key pair.
  EXPECT_EQ(std::memcmp(&plain, &messy, sizeof plain), 0);
}

}  // namespace
}  // namespace vkey
