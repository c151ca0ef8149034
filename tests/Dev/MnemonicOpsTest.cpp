/*
 * Checks both directions of the word phrase: generation turns the bytes written by the library
 * into a wide string, and recovery hands the caller's words over as UTF-8. Both need a connection,
 * and the fake records what it received for comparison.
 */
#include <string>

#include "FakeDevice.h"

using namespace std::string_literals;

TEST_F(FakeDeviceTest, GenerationHandsOutTheWords) {
  ConnectFresh();
  // The words end at the first zero byte, so what follows it must not reach the caller.
  script().mnemonicBytes = "abandon ability able\0garbage"s;
  ECCPUBLICKEYBLOB blob{};
  blob.BitLen = 256;
  std::wstring words;
  EXPECT_EQ(dev.Mnemonic_GenECCKeyPair(words, blob), SAR_OK);
  EXPECT_EQ(words, L"abandon ability able");
  EXPECT_EQ(script().calls.back(), "V_Mnemonic_GenECCKeyPair con 256");
  EXPECT_EQ(script().lastAlgorithm, SGD_SM2_1);
  EXPECT_EQ(script().lastLength, 1024u);
}

TEST_F(FakeDeviceTest, GenerationFailureOrNoConnectionHandsOutNothing) {
  ECCPUBLICKEYBLOB blob{};
  // Only a successful call may replace this text; a refusal and a library failure both leave it
  // alone.
  std::wstring words = L"before";
  EXPECT_EQ(dev.Mnemonic_GenECCKeyPair(words, blob), FPDEV_NOT_CONNECTED);
  EXPECT_EQ(words, L"before");
  ConnectFresh();
  script().generateRc = SAR_GENRANDERR;
  EXPECT_EQ(dev.Mnemonic_GenECCKeyPair(words, blob), SAR_GENRANDERR);
  EXPECT_EQ(words, L"before");
}

TEST_F(FakeDeviceTest, GenerationReadsAtMostTheBuffer) {
  ConnectFresh();
  ECCPUBLICKEYBLOB blob{};
  std::wstring words;
  script().mnemonicBytes = std::string(1024, 'w');  // fills the buffer, no terminator
  EXPECT_EQ(dev.Mnemonic_GenECCKeyPair(words, blob), SAR_OK);
  EXPECT_EQ(words, std::wstring(1024, L'w'));
  // An empty result has to replace the 1024 characters left by the previous call.
  script().mnemonicBytes = ""s;
  EXPECT_EQ(dev.Mnemonic_GenECCKeyPair(words, blob), SAR_OK);
  EXPECT_EQ(words, L"");
}

TEST_F(FakeDeviceTest, RecoveryPassesTheWordsAsUtf8Unchanged) {
  ConnectFresh();
  ECCPUBLICKEYBLOB blob{};
  // Nothing is trimmed or folded: the double blank and the line break arrive as typed, and the
  // three Chinese characters become nine bytes.
  EXPECT_EQ(dev.Mnemonic_RecoverECCKeyPair(L"Abandon  ability\r\n助记词", blob), SAR_OK);
  EXPECT_EQ(script().lastMnemonic, "Abandon  ability\r\n\xE5\x8A\xA9\xE8\xAE\xB0\xE8\xAF\x8D");
  EXPECT_EQ(script().lastAlgorithm, SGD_SM2_1);
  script().recoverRc = SAR_INDATAERR;
  EXPECT_EQ(dev.Mnemonic_RecoverECCKeyPair(L"x", blob), SAR_INDATAERR);
}
