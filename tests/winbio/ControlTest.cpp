// The unit's control call: argument checks that send nothing, and a vendor frame that
// reaches the key.
#include <algorithm>
#include <array>

#include <unistd.h>

#include "WinBioFixture.h"
#include "platform/system/ProcessToken.h"

namespace winbio::test {
namespace {

using Frame = std::array<std::uint8_t, 512>;

Frame DeleteCommand(std::uint8_t id) {
  Frame f{};
  f[0] = 0x53;
  f[1] = 0x01;
  f[2] = 0x10;
  f[3] = 0x33;
  f[9] = 0x72;
  f[10] = id;
  f[11] = 0x02;
  f[12] = 0x01;
  f[14] = 0x01;
  return f;
}

class WinBioControl : public WinBioFixture {
 protected:
  void SetUp() override {
    WinBioFixture::SetUp();
    if (HasFatalFailure()) return;
    serial = firstSerial();
    unit = unitOf(serial);
    storeTemplate(serial, ownIdentity(), 6, "thumb");  // record 5
  }
  HRESULT control(WINBIO_SESSION_HANDLE session, const std::uint8_t* command, std::size_t size,
                  std::uint8_t* answer, std::size_t answerSize,
                  std::uint32_t code = WINBIO_VENDOR_CONTROL_CODE) {
    return WinBioControlUnit(session, unit, WINBIO_COMPONENT_SENSOR, code, command, size, answer,
                             answerSize, &received, &status);
  }
  bool recordFiveStored() { return findRecord(records(serial), 5) != nullptr; }

  std::string serial;
  WINBIO_UNIT_ID unit = 0;
  std::size_t received = 0;
  std::uint32_t status = 0;
};

TEST_F(WinBioControl, RefusedCallsSendNothing) {
  ScopedSession session;
  ASSERT_EQ(session.openResult, S_OK);
  const Frame command = DeleteCommand(5);
  std::array<std::uint8_t, 600> answer;
  answer.fill(0xAB);

  // Without the unit's lock.
  EXPECT_EQ(control(session.handle, command.data(), 512, answer.data(), 512),
            WINBIO_E_LOCK_VIOLATION);
  ASSERT_EQ(WinBioLockUnit(session.handle, unit), S_OK);
  EXPECT_EQ(control(session.handle, command.data(), 512, answer.data(), 511),
            E_NOT_SUFFICIENT_BUFFER);
  EXPECT_EQ(control(session.handle, command.data(), 511, answer.data(), 512), E_INVALIDARG);
  EXPECT_EQ(control(session.handle, command.data(), 512, answer.data(), 512, 0x80000021),
            WINBIO_E_INVALID_CONTROL_CODE);
  EXPECT_EQ(control(session.handle, nullptr, 512, answer.data(), 512), E_POINTER);
  EXPECT_EQ(control(session.handle, command.data(), 512, nullptr, 512), E_POINTER);
  EXPECT_TRUE(std::all_of(answer.begin(), answer.end(), [](std::uint8_t b) { return b == 0xAB; }));
  EXPECT_TRUE(recordFiveStored());

  // The key pulled out after the lock.
  ASSERT_EQ(client.unplug(serial), 0u);
  EXPECT_EQ(control(session.handle, command.data(), 512, answer.data(), 512),
            WINBIO_E_INVALID_UNIT);
  EXPECT_EQ(answer[0], 0xAB);
  ASSERT_EQ(client.plug(serial), 0u);
  EXPECT_TRUE(recordFiveStored());
}

TEST_F(WinBioControl, FrameReachesTheKeyAndItsAnswerComesBack) {
  ScopedSession session;
  ASSERT_EQ(session.openResult, S_OK);
  ASSERT_EQ(WinBioLockUnit(session.handle, unit), S_OK);
  const Frame command = DeleteCommand(5);
  std::array<std::uint8_t, 600> answer;
  answer.fill(0xAB);
  ASSERT_EQ(control(session.handle, command.data(), 512, answer.data(), answer.size()), S_OK);
  EXPECT_EQ(received, 512u);
  EXPECT_EQ(status, 0x9000u);
  EXPECT_EQ(answer[8], 0x00);
  EXPECT_EQ(answer[9], 0x90);
  EXPECT_EQ(answer[512], 0xAB);  // nothing written past the frame
  EXPECT_FALSE(recordFiveStored());

  // The key's status for an id it does not hold passes through.
  ASSERT_EQ(control(session.handle, command.data(), 512, answer.data(), 512), S_OK);
  EXPECT_NE(status, 0x9000u);
}

// The key changes its login records only for a process in the user state: without a
// login of this process, deleting (by frame or by template), beginning and committing
// are refused and nothing changes; reading still works.
TEST_F(WinBioControl, WithoutTheUserStateTheKeyKeepsItsLoginRecords) {
  ScopedSession session(WINBIO_DB_DEFAULT);
  ASSERT_EQ(session.openResult, S_OK);
  // An enrolment begun in the user state, complete but not yet committed.
  ASSERT_EQ(WinBioEnrollBegin(session.handle, 2, unit), S_OK);
  for (HRESULT hr = WINBIO_I_MORE_DATA; hr == WINBIO_I_MORE_DATA;) {
    touch(serial, "index");
    WINBIO_REJECT_DETAIL reject = 0;
    hr = WinBioEnrollCapture(session.handle, &reject);
    lift(serial);
    ASSERT_TRUE(hr == WINBIO_I_MORE_DATA || hr == S_OK) << std::hex << hr;
  }
  logOut();

  EXPECT_EQ(WinBioEnrollCommit(session.handle, nullptr, nullptr), E_ACCESSDENIED);
  EXPECT_EQ(findRecord(records(serial), 1), nullptr);
  ASSERT_EQ(WinBioEnrollDiscard(session.handle), S_OK);
  EXPECT_EQ(WinBioEnrollBegin(session.handle, 3, unit), E_ACCESSDENIED);
  WINBIO_IDENTITY own{};
  own.Type = WINBIO_ID_TYPE_SID;
  own.Value.AccountSid.Size = static_cast<std::uint32_t>(
      platform::MakeUnixUserSid(static_cast<std::uint32_t>(::getuid()), own.Value.AccountSid.Data,
                                sizeof(own.Value.AccountSid.Data)));
  EXPECT_EQ(WinBioDeleteTemplate(session.handle, unit, &own, WINBIO_SUBTYPE_ANY), E_ACCESSDENIED);

  ASSERT_EQ(WinBioLockUnit(session.handle, unit), S_OK);
  std::array<std::uint8_t, 512> answer{};
  Frame clear = DeleteCommand(0);
  clear[9] = 0x76;
  for (const Frame& command : {DeleteCommand(5), clear}) {
    ASSERT_EQ(control(session.handle, command.data(), 512, answer.data(), 512), S_OK);
    EXPECT_EQ(status, 0x0A00002Du) << std::hex << int(command[9]);
  }
  Frame list = DeleteCommand(1);
  list[9] = 0x74;
  ASSERT_EQ(control(session.handle, list.data(), 512, answer.data(), 512), S_OK);
  EXPECT_EQ(status, 0x9000u);
  EXPECT_EQ(answer[4] & 0x0F, 1);
  EXPECT_TRUE(recordFiveStored());

  // The PIN again, and the same delete goes through.
  logIn(serial);
  ASSERT_EQ(control(session.handle, DeleteCommand(5).data(), 512, answer.data(), 512), S_OK);
  EXPECT_EQ(status, 0x9000u);
  EXPECT_FALSE(recordFiveStored());
  ASSERT_EQ(WinBioUnlockUnit(session.handle, unit), S_OK);
}

}  // namespace
}  // namespace winbio::test
