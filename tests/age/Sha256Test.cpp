// The key tag's SHA-256 against OpenSSL's, across the lengths where the padding changes
// shape (one block, the length spilling into a second block, several blocks).
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "MorvaneToolForWBF/age/Sha256.h"

TEST(Sha256, MatchesOpenSslForEveryLengthUpToFourBlocks) {
  std::vector<uint8_t> input;
  for (size_t size = 0; size <= 4 * 64 + 1; ++size) {
    uint8_t expected[SHA256_DIGEST_LENGTH];
    SHA256(input.data(), input.size(), expected);
    const agep::Sha256Digest digest = agep::Sha256(input.data(), input.size());
    ASSERT_EQ(0, std::memcmp(digest.data(), expected, sizeof expected)) << "length " << size;
    input.push_back(static_cast<uint8_t>(size * 131 + 7));
  }
}

TEST(Sha256, StandardExample) {
  const uint8_t abc[] = {'a', 'b', 'c'};
  const agep::Sha256Digest digest = agep::Sha256(abc, sizeof abc);
  const uint8_t expected[] = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40,
                              0xde, 0x5d, 0xae, 0x22, 0x23, 0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17,
                              0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
  EXPECT_EQ(0, std::memcmp(digest.data(), expected, sizeof expected));
}
