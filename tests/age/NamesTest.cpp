// Bech32 and the key's names for age.
#include <gtest/gtest.h>

#include "MorvaneToolForWBF/core/AgeNames.h"
#include "MorvaneToolForWBF/core/Bech32.h"

namespace {

TEST(Bech32, PublishedVectorsAndRefusals) {
  // Valid strings from the Bech32 definition, and an age X25519 recipient from age's
  // documentation: each decodes, and encodes back to itself in its own case.
  for (const char* text : {"A12UEL5L", "a12uel5l", "abcdef1qpzry9x8gf2tvdw0s3jn54khce6mua7lmqqqxw",
                           "age1ql3z7hjy54pw3hyww5ayyfg7zqgvc7w3j2elw8zmrj2kg5sfn9aqmcac8p"}) {
    SCOPED_TRACE(text);
    const auto decoded = core::Bech32Decode(text);
    ASSERT_TRUE(decoded);
    std::string hrp = decoded->hrp;
    if (text[0] == 'A') {
      for (char& c : hrp) c = static_cast<char>(c - 'a' + 'A');
    }
    EXPECT_EQ(core::Bech32Encode(hrp, decoded->bytes), text);
  }
  EXPECT_EQ(core::Bech32Decode("age1ql3z7hjy54pw3hyww5ayyfg7zqgvc7w3j2elw8zmrj2kg5sfn9aqmcac8p")
                ->bytes.size(),
            32u);

  for (const char* text : {
           "A12uEL5L",  // mixed case
           "a12uel5m",  // checksum
           "a12ueb5l",  // 'b' is not in the charset
           "1qzzfhee",  // empty prefix
           "a1qqqqqq",  // too short after the separator
           "age1ql3z7hjy54pw3hyww5ayyfg7zqgvc7w3j2elw8zmrj2kg5sfn9aqmcac8q",  // one letter off
           "a1 2uel5l",                                                       // space
       }) {
    EXPECT_FALSE(core::Bech32Decode(text)) << text;
  }
  EXPECT_FALSE(core::Bech32Decode(std::string(2000, 'q')));
}

core::CompressedPoint SamplePoint() {
  core::CompressedPoint point{};
  point[0] = 0x03;
  for (size_t i = 1; i < point.size(); ++i) point[i] = static_cast<uint8_t>(i * 7);
  return point;
}

TEST(AgeNames, RecipientCarriesThePoint) {
  ECCPUBLICKEYBLOB blob{};
  blob.BitLen = 256;
  for (int i = 0; i < 32; ++i) blob.XCoordinate[32 + i] = static_cast<BYTE>(i + 1);
  blob.YCoordinate[63] = 0x81;  // odd Y
  const auto point = core::CompressPublicKey(blob);
  ASSERT_TRUE(point);
  EXPECT_EQ((*point)[0], 0x03);
  EXPECT_EQ((*point)[1], 1);
  EXPECT_EQ((*point)[32], 32);
  blob.BitLen = 512;
  EXPECT_FALSE(core::CompressPublicKey(blob));

  const std::string text = core::EncodeAgeRecipient(SamplePoint());
  EXPECT_EQ(text.rfind("age1morvane1", 0), 0u) << text;
  EXPECT_EQ(core::DecodeAgeRecipient(text), SamplePoint());

  // Other prefixes, and points that are not compressed, are not our recipients.
  EXPECT_FALSE(
      core::DecodeAgeRecipient("age1ql3z7hjy54pw3hyww5ayyfg7zqgvc7w3j2elw8zmrj2kg5sfn9aqmcac8p"));
  core::CompressedPoint uncompressed = SamplePoint();
  uncompressed[0] = 0x04;
  EXPECT_FALSE(core::DecodeAgeRecipient(
      core::Bech32Encode("age1morvane", {uncompressed.begin(), uncompressed.end()})));
}

TEST(AgeNames, IdentityNamesSerialTagAndFirstProof) {
  const core::AgeIdentity identity{"VK0123456789", {1, 2, 3, 4}, core::FirstProof::Pin};
  const std::string text = core::EncodeAgeIdentity(identity);
  EXPECT_EQ(text.rfind("AGE-PLUGIN-MORVANE-1", 0), 0u) << text;
  for (char c : text) EXPECT_FALSE(c >= 'a' && c <= 'z') << text;
  const auto back = core::DecodeAgeIdentity(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->serial, identity.serial);
  EXPECT_EQ(back->keyTag, identity.keyTag);
  EXPECT_EQ(back->first, core::FirstProof::Pin);

  EXPECT_EQ(core::EncodeAgeIdentity({"", {}, core::FirstProof::Finger}), "");
  EXPECT_EQ(core::EncodeAgeIdentity({"two words", {}, core::FirstProof::Finger}), "");
  // Version 2, an unknown first proof, and a missing serial are refused.
  for (const std::vector<uint8_t>& bytes :
       {std::vector<uint8_t>{2, 0, 1, 2, 3, 4, 'V'}, std::vector<uint8_t>{1, 2, 1, 2, 3, 4, 'V'},
        std::vector<uint8_t>{1, 0, 1, 2, 3, 4}}) {
    EXPECT_FALSE(core::DecodeAgeIdentity(core::Bech32Encode("AGE-PLUGIN-MORVANE-", bytes)));
  }
  EXPECT_FALSE(core::DecodeAgeIdentity(core::EncodeAgeRecipient(SamplePoint())));
}

}  // namespace
