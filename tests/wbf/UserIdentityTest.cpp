// The program user's identity and the deletion of that user's login templates.
#include "MorvaneToolForWBF/wbf/UserIdentity.h"

#include <unistd.h>

#include <cstring>

#include "WinBioFixture.h"
#include "platform/system/ProcessToken.h"

namespace {

using winbio::test::WinBioFixture;

// Checks that the process user's uid becomes a SID identity, that token errors come back as
// HRESULTs, and that deletion uses this identity to pick templates on the key's sensor. Console
// text is captured and compared, because the functions report their failures there as well as in
// the return value. Token failures are injected through a switch that stays set until it is given
// 0, so each test turns it off again before its checks.
TEST(UserIdentity, SidOfTheProcessUser) {
  WINBIO_IDENTITY identity;
  // A non-zero fill makes any field or trailing byte that the call leaves unwritten show up below.
  std::memset(&identity, 0xCC, sizeof(identity));
  ASSERT_EQ(GetCurrentUserIdentity(&identity), S_OK);
  EXPECT_EQ(identity.Type, WINBIO_ID_TYPE_SID);
  ASSERT_EQ(identity.Value.AccountSid.Size, 16u);
  const std::uint32_t uid = static_cast<std::uint32_t>(::getuid());
  // The binary form of S-1-22-1-uid: revision 1, two sub-authorities, the authority 22 in six
  // bytes with the high byte first, then 1 and the uid in four bytes each with the low byte first.
  // For uid 1000 (0x3E8) the last four bytes are E8 03 00 00.
  const std::uint8_t expected[16] = {1,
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
  EXPECT_EQ(std::memcmp(identity.Value.AccountSid.Data, expected, 16), 0);
  // Everything after the SID is zero.
  for (std::size_t i = 16; i < sizeof(identity.Value.AccountSid.Data); ++i) {
    EXPECT_EQ(identity.Value.AccountSid.Data[i], 0) << i;
  }
}

TEST(UserIdentity, TokenFailuresAreReturnedInHresultForm) {
  const struct {
    platform::TokenCall call;
    const char* line;
  } cases[] = {
      {platform::TokenCall::Open, "Cannot open token handle: 5\n"},
      {platform::TokenCall::Query, "Cannot query token information: 5\n"},
  };
  for (const auto& c : cases) {
    platform::SetTokenFailureForTest(c.call, 5);
    WINBIO_IDENTITY identity;
    std::memset(&identity, 0xCC, sizeof(identity));
    testing::internal::CaptureStdout();
    const HRESULT hr = GetCurrentUserIdentity(&identity);
    const std::string out = testing::internal::GetCapturedStdout();
    platform::SetTokenFailureForTest(c.call, 0);
    // Win32 error 5, access denied, with the Win32 facility and the failure bit added.
    EXPECT_EQ(static_cast<std::uint32_t>(hr), 0x80070005u);
    EXPECT_EQ(out, c.line);
    // On failure the identity is reset to an empty one, so the 0xCC fill must be gone.
    EXPECT_EQ(identity.Type, WINBIO_ID_TYPE_NULL);
    EXPECT_EQ(identity.Value.AccountSid.Size, 0u);
  }
  // Zero and negative values pass through unchanged. A positive code keeps its low 16 bits under
  // 0x8007: 0x12345 becomes 0x80072345. 0x80098004 is negative as a signed 32-bit value, so it is
  // already an HRESULT and stays as it is.
  EXPECT_EQ(HRESULT_FROM_WIN32(0), 0);
  EXPECT_EQ(HRESULT_FROM_WIN32(-5), -5);
  EXPECT_EQ(static_cast<std::uint32_t>(HRESULT_FROM_WIN32(0x12345)), 0x80072345u);
  EXPECT_EQ(static_cast<std::uint32_t>(HRESULT_FROM_WIN32(0x80098004u)), 0x80098004u);
}

class DeleteUserTemplates : public WinBioFixture {};

TEST_F(DeleteUserTemplates, RemovesOnlyThisUsersTemplatesOnTheKey) {
  unplugAll();
  newKey(0x2FD0, 1);
  newKey(0x2FD0, 1);
  // The first listed is the key's sensor; the other stands for another sensor.
  const std::vector<std::string> listed = listedSerials();
  // The roles follow the listing order, not the order of creation, and both entries must exist
  // before they are indexed.
  ASSERT_EQ(listed.size(), 2u);
  const std::string key = listed[0];
  const std::string otherKey = listed[1];
  storeTemplate(key, ownIdentity(), 1, "a");
  storeTemplate(key, ownIdentity(), 4, "b");
  // Two records must survive: this one, on the right key but of another user, and the one below,
  // of this user but on the other key.
  storeTemplate(key, "S-1-22-1-4242", 2, "c");
  storeTemplate(otherKey, ownIdentity(), 1, "d");

  testing::internal::CaptureStdout();
  EXPECT_EQ(DeleteUserWbfTemplates(), S_OK);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Press any key to exit...");

  const auto left = records(key);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].owner, "S-1-22-1-4242");
  EXPECT_EQ(records(otherKey).size(), 1u);

  // Nothing left of this user: nothing is deleted, and that is no failure.
  EXPECT_EQ(DeleteUserWbfTemplates(), S_OK);
  EXPECT_EQ(records(key).size(), 1u);
}

TEST_F(DeleteUserTemplates, FailuresAreWrittenAndReturned) {
  // With no key plugged the identity is still found, and the failure comes from the enumeration:
  // 0x80070057 is E_INVALIDARG.
  unplugAll();
  testing::internal::CaptureStdout();
  const HRESULT noSensor = DeleteUserWbfTemplates();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n WinBioEnumEnrollments failed. hr = 0x80070057\nPress any key to exit...");
  EXPECT_EQ(noSensor, E_INVALIDARG);

  // The key is still unplugged, yet only the token error is reported, which shows that the
  // identity is fetched before any enumeration.
  platform::SetTokenFailureForTest(platform::TokenCall::Open, 5);
  testing::internal::CaptureStdout();
  const HRESULT noToken = DeleteUserWbfTemplates();
  const std::string out = testing::internal::GetCapturedStdout();
  platform::SetTokenFailureForTest(platform::TokenCall::Open, 0);
  EXPECT_EQ(static_cast<std::uint32_t>(noToken), 0x80070005u);
  EXPECT_EQ(out,
            "Cannot open token handle: 5\n\n User identity not found. hr = 0x80070005\n"
            "Press any key to exit...");
}

}  // namespace
