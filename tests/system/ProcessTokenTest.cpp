// The process token and the user's SID.
#include "platform/system/ProcessToken.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace platform {
namespace {

// Lays out the 16 bytes of S-1-22-1-uid: revision 1, a count of 2, a six-byte big-endian authority
// of 22, then two little-endian 32-bit sub-authorities, 1 and the uid. A uid of 1000 (0x3E8) ends
// in the bytes E8 03 00 00.
std::array<std::uint8_t, 16> ExpectedSid(std::uint32_t uid) {
  return {1,
          2,
          0,
          0,
          0,
          0,
          0,
          22,
          1,
          0,
          0,
          0,
          static_cast<std::uint8_t>(uid),
          static_cast<std::uint8_t>(uid >> 8),
          static_cast<std::uint8_t>(uid >> 16),
          static_cast<std::uint8_t>(uid >> 24)};
}

TEST(ProcessToken, TokenUserHoldsThePointerToTheSidStoredAfterIt) {
  TokenHandle token;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_READ, token.receive()));
  alignas(TOKEN_USER) std::uint8_t buffer[76] = {};
  DWORD needed = 0;
  ASSERT_TRUE(GetTokenInformation(token.get(), TokenUser, buffer, sizeof(buffer), &needed));
  EXPECT_EQ(needed, sizeof(TOKEN_USER) + 16);
  TOKEN_USER user;
  // Copied out so that the byte array is not read through a TOKEN_USER pointer. The copy's Sid
  // still points into buffer, which must stay alive while it is used.
  std::memcpy(&user, buffer, sizeof(user));
  EXPECT_EQ(user.User.Sid, buffer + sizeof(TOKEN_USER));
  // Fatal on mismatch, as the memcmp below reads 16 bytes from this pointer: 8 of header plus two
  // sub-authorities of 4.
  ASSERT_EQ(GetLengthSid(user.User.Sid), 16u);
  const auto expected = ExpectedSid(static_cast<std::uint32_t>(::getuid()));
  EXPECT_EQ(std::memcmp(user.User.Sid, expected.data(), expected.size()), 0);

  std::uint8_t copy[16] = {};
  // One byte short of the SID's 16 has to be refused.
  EXPECT_FALSE(CopySid(15, copy, user.User.Sid));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_TRUE(CopySid(sizeof(copy), copy, user.User.Sid));
  EXPECT_EQ(std::memcmp(copy, expected.data(), expected.size()), 0);
  EXPECT_EQ(SidToText(copy, sizeof(copy)), "S-1-22-1-" + std::to_string(::getuid()));
  EXPECT_EQ(CurrentUserSidText(), "S-1-22-1-" + std::to_string(::getuid()));
}

TEST(ProcessToken, ShortBufferReportsTheSizeNeeded) {
  TokenHandle token;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_READ, token.receive()));
  std::uint8_t buffer[8] = {};
  DWORD needed = 0;
  // needed starts at 0, so the size checked below must come from the failing call; a caller can
  // allocate that much and ask again.
  EXPECT_FALSE(GetTokenInformation(token.get(), TokenUser, buffer, sizeof(buffer), &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(needed, sizeof(TOKEN_USER) + 16);
}

TEST(ProcessToken, ClosedAndForgedHandlesAreRefused) {
  HANDLE raw = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_READ, &raw));
  ASSERT_TRUE(CloseHandle(raw));
  std::uint8_t buffer[76] = {};
  DWORD needed = 0;
  for (HANDLE h : {raw, reinterpret_cast<HANDLE>(0x5151), static_cast<HANDLE>(nullptr)}) {
    EXPECT_FALSE(GetTokenInformation(h, TokenUser, buffer, sizeof(buffer), &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  // raw still holds the closed value, so this is a second close of one handle.
  EXPECT_FALSE(CloseHandle(raw));
  EXPECT_FALSE(OpenProcessToken(reinterpret_cast<HANDLE>(0x10), TOKEN_READ, &raw));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(ProcessToken, InjectedFailuresSetTheLastError) {
  HANDLE raw = nullptr;
  SetTokenFailureForTest(TokenCall::Open, 5);
  EXPECT_FALSE(OpenProcessToken(GetCurrentProcess(), TOKEN_READ, &raw));
  EXPECT_EQ(GetLastError(), 5u);
  // Clears the injected code so that the open below can succeed.
  SetTokenFailureForTest(TokenCall::Open, 0);

  TokenHandle token;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_READ, token.receive()));
  SetTokenFailureForTest(TokenCall::Query, 1312);
  std::uint8_t buffer[76] = {};
  DWORD needed = 0;
  EXPECT_FALSE(GetTokenInformation(token.get(), TokenUser, buffer, sizeof(buffer), &needed));
  EXPECT_EQ(GetLastError(), 1312u);
  // The same token answers once the code is cleared, so an injected query failure leaves the
  // handle open.
  SetTokenFailureForTest(TokenCall::Query, 0);
  EXPECT_TRUE(GetTokenInformation(token.get(), TokenUser, buffer, sizeof(buffer), &needed));
}

TEST(ProcessToken, SidTextOfWellAndBadlyFormedSids) {
  // 12 bytes: 8 of header and one little-endian sub-authority, 18, under authority 5.
  const std::uint8_t system[] = {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};
  EXPECT_EQ(SidToText(system, sizeof(system)), "S-1-5-18");
  EXPECT_EQ(SidToText(system, sizeof(system) - 1), "");  // count says more than given
  const std::uint8_t badRevision[] = {2, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};
  EXPECT_EQ(SidToText(badRevision, sizeof(badRevision)), "");
  // A count of 16 is above the SID limit of 15 and would take 8 + 16 * 4 = 72 bytes.
  const std::uint8_t tooMany[] = {1, 16, 0, 0, 0, 0, 0, 5};
  EXPECT_EQ(SidToText(tooMany, sizeof(tooMany)), "");
  // This call is given no buffer size; the wrong revision makes it answer 0, not the 12 that the
  // count implies.
  EXPECT_EQ(GetLengthSid(const_cast<std::uint8_t*>(badRevision)), 0u);
}

}  // namespace
}  // namespace platform
