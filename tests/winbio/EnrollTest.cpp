// Enrolment through the framework client: captures driven by touches, cancel from
// another thread, sessions that close mid-capture, and templates by identity.
#include <chrono>
#include <future>

#include "WinBioFixture.h"
#include "platform/system/ProcessToken.h"

namespace winbio::test {
namespace {

using namespace std::chrono_literals;

// Drives enrolments on a freshly created key that needs three good captures, then checks the
// return codes and the records left on the key. An enrolment runs from Begin through repeated
// captures to Commit or Discard, and it occupies its unit until then. Captures block until a
// touch, a cancel or the closing of the session, so tests that need one left waiting run it on a
// second thread. The waits on that thread are bounded and confirm that it has ended before its
// result is read.
class WinBioEnroll : public WinBioFixture {
 protected:
  void SetUp() override {
    WinBioFixture::SetUp();
    if (HasFatalFailure()) return;
    unplugAll();
    serial = newKey(0x2FD0, 3);
    unit = unitOf(serial);
    // Unit 0 means that no sensor was found for the key.
    ASSERT_NE(unit, 0u);
  }
  // The touch has to come first, because the capture blocks this same thread until a finger is
  // there.
  HRESULT captureWith(WINBIO_SESSION_HANDLE session, const std::string& finger, bool bad,
                      WINBIO_REJECT_DETAIL& reject) {
    touch(serial, finger, bad);
    return WinBioEnrollCapture(session, &reject);
  }

  std::string serial;
  WINBIO_UNIT_ID unit = 0;
};

// Builds the identity of any uid, not just the caller's. MakeUnixUserSid writes the bytes and
// returns the length used, and the rest of the buffer stays zero.
WINBIO_IDENTITY IdentityOf(std::uint32_t uid) {
  WINBIO_IDENTITY identity{};
  identity.Type = WINBIO_ID_TYPE_SID;
  identity.Value.AccountSid.Size = static_cast<std::uint32_t>(platform::MakeUnixUserSid(
      uid, identity.Value.AccountSid.Data, sizeof(identity.Value.AccountSid.Data)));
  return identity;
}

TEST_F(WinBioEnroll, CapturesCommitTheCallersTemplate) {
  ScopedSession session(WINBIO_DB_DEFAULT);
  ASSERT_EQ(session.openResult, S_OK);
  ASSERT_EQ(WinBioEnrollBegin(session.handle, 4, unit), S_OK);
  // A second Begin is refused in the same session and, below, in another session on the same unit.
  EXPECT_EQ(WinBioEnrollBegin(session.handle, 5, unit), WINBIO_E_ENROLLMENT_IN_PROGRESS);
  ScopedSession other;
  EXPECT_EQ(WinBioEnrollBegin(other.handle, 5, unit), WINBIO_E_ENROLLMENT_IN_PROGRESS);

  // Preset to a value no check expects, so the 0 below proves that a good capture writes the
  // detail.
  WINBIO_REJECT_DETAIL reject = 99;
  EXPECT_EQ(captureWith(session.handle, "ring", false, reject), WINBIO_I_MORE_DATA);
  EXPECT_EQ(reject, 0u);
  // The poor image does not use up a capture: two more good ones are needed after it, the first
  // giving more data and the second completing the three.
  EXPECT_EQ(captureWith(session.handle, "ring", true, reject), WINBIO_E_BAD_CAPTURE);
  EXPECT_EQ(reject, 7u);
  EXPECT_EQ(captureWith(session.handle, "ring", false, reject), WINBIO_I_MORE_DATA);
  EXPECT_EQ(captureWith(session.handle, "ring", false, reject), S_OK);

  WINBIO_IDENTITY identity{};
  WINBIO_BOOLEAN isNew = 0;
  ASSERT_EQ(WinBioEnrollCommit(session.handle, &identity, &isNew), S_OK);
  EXPECT_EQ(isNew, 1);
  EXPECT_EQ(identity.Type, WINBIO_ID_TYPE_SID);
  EXPECT_EQ(platform::SidToText(identity.Value.AccountSid.Data, identity.Value.AccountSid.Size),
            ownIdentity());
  const auto stored = records(serial);
  // Sub-factor 4 is stored as record 3, as record ids start at 0.
  const auto* record = findRecord(stored, 3);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->owner, ownIdentity());
  EXPECT_EQ(record->subFactor, 4);

  // The session's enrolment is over: another may start.
  EXPECT_EQ(WinBioEnrollBegin(other.handle, 5, unit), S_OK);
  EXPECT_EQ(WinBioEnrollDiscard(other.handle), S_OK);
}

TEST_F(WinBioEnroll, EnumeratesAndDeletesOnlyThatIdentitysTemplates) {
  storeTemplate(serial, ownIdentity(), 2, "index");
  // Another user's template on the same key, stored as record 6, has to survive the deletion
  // below.
  storeTemplate(serial, "S-1-22-1-4242", 7, "thumb");
  ScopedSession session;
  const WINBIO_IDENTITY own = IdentityOf(static_cast<std::uint32_t>(::getuid()));
  WINBIO_BIOMETRIC_SUBTYPE* subFactors = nullptr;
  std::size_t count = 0;
  ASSERT_EQ(WinBioEnumEnrollments(session.handle, unit, &own, &subFactors, &count), S_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(subFactors[0], 2);
  // The array is allocated by the framework, and the caller releases it with WinBioFree.
  EXPECT_EQ(WinBioFree(subFactors), S_OK);

  EXPECT_EQ(WinBioDeleteTemplate(session.handle, unit, &own, WINBIO_SUBTYPE_ANY), S_OK);
  const auto left = records(serial);
  EXPECT_EQ(findRecord(left, 1), nullptr);
  ASSERT_NE(findRecord(left, 6), nullptr);
  // Having no templates is a success with a count of 0 and a null array, so there is nothing to
  // free this time.
  ASSERT_EQ(WinBioEnumEnrollments(session.handle, unit, &own, &subFactors, &count), S_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(subFactors, nullptr);
}

TEST_F(WinBioEnroll, CancelFromAnotherThreadEndsAWaitingCapture) {
  ScopedSession session;
  ASSERT_EQ(WinBioEnrollBegin(session.handle, 1, unit), S_OK);
  auto capture = std::async(std::launch::async, [&] {
    WINBIO_REJECT_DETAIL reject = 0;
    return WinBioEnrollCapture(session.handle, &reject);
  });
  // No touch comes: the capture keeps waiting until it is cancelled.
  EXPECT_EQ(capture.wait_for(400ms), std::future_status::timeout);
  // Comes from this thread while the other one is blocked inside the capture on the same session.
  ASSERT_EQ(WinBioCancel(session.handle), S_OK);
  ASSERT_EQ(capture.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(capture.get(), WINBIO_E_CANCELED);
  // Discarded before the same session begins again, since Begin is refused while an enrolment is
  // in progress.
  EXPECT_EQ(WinBioEnrollDiscard(session.handle), S_OK);

  // A cancel that comes before the capture starts still ends it.
  ASSERT_EQ(WinBioEnrollBegin(session.handle, 1, unit), S_OK);
  ASSERT_EQ(WinBioCancel(session.handle), S_OK);
  // A finger is present, so without the earlier cancel this capture would return
  // WINBIO_I_MORE_DATA instead.
  touch(serial, "thumb");
  WINBIO_REJECT_DETAIL reject = 0;
  EXPECT_EQ(WinBioEnrollCapture(session.handle, &reject), WINBIO_E_CANCELED);
  EXPECT_EQ(WinBioEnrollDiscard(session.handle), S_OK);
  EXPECT_TRUE(records(serial).empty());
}

TEST_F(WinBioEnroll, ClosingTheSessionEndsTheCaptureAndDiscards) {
  // A plain handle rather than a ScopedSession, because the test itself closes the session in the
  // middle of a capture.
  WINBIO_SESSION_HANDLE handle = 0;
  ASSERT_EQ(WinBioOpenSession(WINBIO_TYPE_FINGERPRINT, WINBIO_POOL_SYSTEM, 0, nullptr, 0,
                              WINBIO_DB_DEFAULT, &handle),
            S_OK);
  ASSERT_EQ(WinBioEnrollBegin(handle, 1, unit), S_OK);
  WINBIO_REJECT_DETAIL reject = 0;
  // One accepted sample means that the close has a partly filled enrolment to drop.
  ASSERT_EQ(captureWith(handle, "thumb", false, reject), WINBIO_I_MORE_DATA);
  auto capture = std::async(std::launch::async, [&] {
    WINBIO_REJECT_DETAIL detail = 0;
    return WinBioEnrollCapture(handle, &detail);
  });
  EXPECT_EQ(capture.wait_for(300ms), std::future_status::timeout);
  ASSERT_EQ(WinBioCloseSession(handle), S_OK);
  ASSERT_EQ(capture.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(capture.get(), WINBIO_E_CANCELED);

  // The unit is free for another session's enrolment.
  ScopedSession next;
  // Nobody discarded the first enrolment explicitly, so this Begin succeeds only if closing the
  // session did.
  EXPECT_EQ(WinBioEnrollBegin(next.handle, 1, unit), S_OK);
  EXPECT_EQ(WinBioEnrollDiscard(next.handle), S_OK);
}

}  // namespace
}  // namespace winbio::test
