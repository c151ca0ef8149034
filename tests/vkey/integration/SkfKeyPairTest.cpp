// Mnemonic key pairs through libSKF: generate, export, recover, and a fixed vector.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "DaemonFixture.h"

namespace vkey::test {
namespace {

// Writes two upper-case digits per byte, high half first, so 0x5A gives "5A" and 32 bytes give 64
// characters. The expected strings below are upper case to match.
std::string hexOf(const BYTE* p, size_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

// `len` goes in as the room in `blob`, and the length that comes back is dropped. Callers judge by
// the return code and the blob's contents.
ULONG exportKey(HCONTAINER con, ECCPUBLICKEYBLOB& blob) {
  ULONG len = sizeof blob;
  return skf().list->SKF_ExportPublicKey(con, 1, reinterpret_cast<BYTE*>(&blob), &len);
}

// Compares the whole structure, bit length and zero padding included, so bytes a call left
// unwritten count too. That is why the blobs passed in start zeroed.
bool sameKey(const ECCPUBLICKEYBLOB& a, const ECCPUBLICKEYBLOB& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(KeyFixture, GeneratedWordsRecoverTheSamePublicKeyOnASecondKey) {
  std::string serialB;
  ASSERT_EQ(client.createKey(0, 0, 0, serialB), SAR_OK);
  // Two keys are plugged in at once, so each session names the key it opens.
  SkfSession a(interfaceNameOf(firstSerial()));
  SkfSession b(interfaceNameOf(serialB));
  ASSERT_EQ(a.result(), SAR_OK);
  ASSERT_EQ(a.login(), SAR_OK);
  ASSERT_EQ(b.result(), SAR_OK);
  ASSERT_EQ(b.login(), SAR_OK);

  ECCPUBLICKEYBLOB blobA{};
  // A new key has no pair yet, which ties the later successful export to the generation below.
  EXPECT_EQ(exportKey(a.con, blobA), SAR_KEYNOTFOUNTERR);

  BYTE words[1024] = {};
  ULONG wordsLen = sizeof words;
  ASSERT_EQ(skf().genKeyPair(a.con, SGD_SM2_1, &blobA, words, &wordsLen), SAR_OK);
  const std::string mnemonic(reinterpret_cast<char*>(words));
  // The returned length counts the terminating zero, and eleven single spaces mean twelve words.
  EXPECT_EQ(wordsLen, mnemonic.size() + 1);
  EXPECT_EQ(std::count(mnemonic.begin(), mnemonic.end(), ' '), 11);
  EXPECT_EQ(blobA.BitLen, 256u);
  // Each coordinate sits right-aligned in its 64-byte field.
  EXPECT_EQ(hexOf(blobA.XCoordinate, 32), std::string(64, '0'));
  EXPECT_EQ(hexOf(blobA.YCoordinate, 32), std::string(64, '0'));

  ECCPUBLICKEYBLOB exportedA{};
  ASSERT_EQ(exportKey(a.con, exportedA), SAR_OK);
  EXPECT_TRUE(sameKey(exportedA, blobA));

  // Upper case and line breaks between the words change nothing.
  std::string typed = mnemonic;
  // The words are the sole thing carried from key `a` to key `b`, so equal public keys show that
  // the pair depends on nothing else.
  for (char& c : typed) c = c == ' ' ? '\n' : static_cast<char>(std::toupper(c));
  typed = "  " + typed + "\r\n";
  ECCPUBLICKEYBLOB blobB{};
  ASSERT_EQ(skf().recoverKeyPair(b.con, SGD_SM2_1, typed.data(), &blobB), SAR_OK);
  EXPECT_TRUE(sameKey(blobB, blobA));
  ECCPUBLICKEYBLOB exportedB{};
  ASSERT_EQ(exportKey(b.con, exportedB), SAR_OK);
  EXPECT_TRUE(sameKey(exportedB, blobA));
}

TEST_F(KeyFixture, KnownWordsDeriveTheKnownPublicKey) {
  // Worked out independently of this code base: BIP39 seed of the words with an
  // empty passphrase, HMAC-SHA512 keyed "SM2 seed", d·G on the SM2 curve.
  std::string words =
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
      "about";
  SkfSession s;
  ASSERT_EQ(s.result(), SAR_OK);
  ASSERT_EQ(s.login(), SAR_OK);
  ECCPUBLICKEYBLOB blob{};
  ASSERT_EQ(skf().recoverKeyPair(s.con, SGD_SM2_1, words.data(), &blob), SAR_OK);
  // The offset of 32 skips the zero half of the 64-byte field and leaves the 256-bit coordinate.
  EXPECT_EQ(hexOf(blob.XCoordinate + 32, 32),
            "5430B6CEDD6D3C172DB3DE36947D2C084CCC300561B461095897D0A2F9EFD086");
  EXPECT_EQ(hexOf(blob.YCoordinate + 32, 32),
            "7968E242249CF6C8B15E8C75C9C1CD86E111D7F5C047666AB27DA2EF49D8C262");
}

TEST_F(KeyFixture, BadWordsChangeNothing) {
  SkfSession s;
  ASSERT_EQ(s.result(), SAR_OK);
  ASSERT_EQ(s.login(), SAR_OK);
  const std::string cases[] = {
      // wrong checksum: the last word must be "about"
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
      "abandon",
      // a word outside the list
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
      "aboutt",
      // eleven words
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about",
  };
  // Each phrase is copied because the call takes a writable pointer. The three mistakes differ but
  // share one error code.
  for (std::string words : cases) {
    ECCPUBLICKEYBLOB blob{};
    EXPECT_EQ(skf().recoverKeyPair(s.con, SGD_SM2_1, words.data(), &blob), SAR_INDATAERR) << words;
  }
  ECCPUBLICKEYBLOB blob{};
  // No pair existed before the loop, so "not found" here shows that none of the refused phrases
  // stored one.
  EXPECT_EQ(exportKey(s.con, blob), SAR_KEYNOTFOUNTERR);
}

TEST_F(KeyFixture, GenerationRefusesASmallBufferBeforeReplacingTheKeyPair) {
  SkfSession s;
  ASSERT_EQ(s.result(), SAR_OK);
  ASSERT_EQ(s.login(), SAR_OK);
  // Twelve BIP39 words of 3 to 8 letters, with eleven spaces and a zero, take 48 to 108 bytes.
  // Some phrases would fit in 64, so the refusal expected here must not depend on which words are
  // drawn.
  BYTE words[64];
  ULONG len = sizeof words;
  ECCPUBLICKEYBLOB blob{};
  EXPECT_EQ(skf().genKeyPair(s.con, SGD_SM2_1, &blob, words, &len), SAR_BUFFER_TOO_SMALL);
  // The refused call still reports a size larger than the one given, and the export that follows
  // finds no pair stored.
  EXPECT_GT(len, sizeof words);
  EXPECT_EQ(exportKey(s.con, blob), SAR_KEYNOTFOUNTERR);
}

}  // namespace
}  // namespace vkey::test
