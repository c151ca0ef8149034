// A client process that goes away in the middle of an enrolment (killed, or a child
// of a process that used the library) leaves the key as if it had discarded it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "DaemonFixture.h"
#include "vkey/protocol/WinBioCodes.h"

namespace vkey::test {
namespace {

constexpr char kIdentity[] = "S-1-22-1-1000";
constexpr uint32_t kRecordId = 3;
constexpr uint8_t kSubFactor = 1;

class ClientGoneTest : public KeyFixture {
 protected:
  void SetUp() override {
    KeyFixture::SetUp();
    serial = firstSerial();
    owner.emplace(client, serial);
  }

  // The fourth touch of "index" stores a fresh record kRecordId.
  void enrolFreshRecord() {
    for (int touchNo = 1; touchNo <= 4; ++touchNo) {
      SCOPED_TRACE("touch " + std::to_string(touchNo));
      ASSERT_EQ(client.touch(serial, "index", false), SAR_OK);
      EXPECT_EQ(client.fpRegister(serial, kRecordId, "fresh", FP_ATTR_CRYPTO, owner->id()), SAR_OK);
      ASSERT_EQ(client.lift(serial), SAR_OK);
    }
    proto::FpInfo info;
    ASSERT_EQ(client.fpGetInfo(serial, info), SAR_OK);
    ASSERT_EQ(info.records.size(), 1u);
    EXPECT_EQ(info.records[0].name, "fresh");
  }

  // The four captures of "middle" and a commit store login finger kSubFactor.
  void enrolFreshTemplate() {
    uint32_t reject = 0;
    // Nothing of the dead client's enrolment is left to capture into.
    EXPECT_EQ(client.enrollCapture(serial, reject), kWinBioInvalidDeviceState);
    ASSERT_EQ(client.enrollBegin(serial, kIdentity, kSubFactor), kWinBioOk);
    for (int capture = 1; capture <= 4; ++capture) {
      ASSERT_EQ(client.touch(serial, "middle", false), SAR_OK);
      EXPECT_EQ(client.enrollCapture(serial, reject), capture < 4 ? kWinBioMoreData : kWinBioOk);
      ASSERT_EQ(client.lift(serial), SAR_OK);
    }
    EXPECT_EQ(client.enrollCommit(serial), kWinBioOk);
    std::vector<uint8_t> subFactors;
    ASSERT_EQ(client.enumEnrollments(serial, kIdentity, subFactors), kWinBioOk);
    EXPECT_EQ(subFactors, std::vector<uint8_t>{kSubFactor});
  }

  std::string serial;
  std::optional<UserLogin> owner;
};

bool anEnrolmentRuns(const proto::KeyStatus& k) {
  return k.registering.running || k.capturing.running;
}

TEST_F(ClientGoneTest, KilledWhileWaitingForATouchItsEnrolmentIsDiscarded) {
  struct Case {
    const char* mode;
    std::string number;
    bool (*firstTouchTaken)(const proto::KeyStatus&);
  };
  const Case cases[] = {
      {"register", std::to_string(kRecordId),
       [](const proto::KeyStatus& k) { return k.registering.accepted == 1; }},
      {"capture", std::to_string(kSubFactor),
       [](const proto::KeyStatus& k) { return k.capturing.accepted == 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const pid_t enroller = startProgram({VKEY_TEST_ENROLLER, c.mode, serial, c.number});
    ASSERT_GT(enroller, 0);
    // The other process takes one touch of "thumb", then waits for the next.
    ASSERT_EQ(client.touch(serial, "thumb", false), SAR_OK);
    ASSERT_TRUE(waitForKey(client, serial, c.firstTouchTaken));
    ASSERT_EQ(client.lift(serial), SAR_OK);
    ASSERT_TRUE(waitForKey(client, serial, [](const auto& k) { return k.sensorWaiters > 0; }));

    ::kill(enroller, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(enroller, &status, 0), enroller);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the enroller ended before it was killed";
    EXPECT_TRUE(waitForKey(client, serial, [](const auto& k) {
      return !anEnrolmentRuns(k) && k.sensorWaiters == 0;
    })) << "the dead client's enrolment is still running";

    // A touch of another finger would be refused if the old enrolment went on.
    if (std::strcmp(c.mode, "register") == 0) {
      enrolFreshRecord();
    } else {
      enrolFreshTemplate();
    }
  }
}

// An enrolment is its process's own: another process registering the same record
// starts over, even while the first one is still connected.
TEST_F(ClientGoneTest, AnotherProcessRegisteringTheSameRecordStartsOver) {
  const pid_t enroller = startProgram({VKEY_TEST_ENROLLER, "register-once", serial, "3"});
  ASSERT_GT(enroller, 0);
  ASSERT_EQ(client.touch(serial, "thumb", false), SAR_OK);
  ASSERT_TRUE(
      waitForKey(client, serial, [](const auto& k) { return k.registering.accepted == 1; }));
  ASSERT_EQ(client.lift(serial), SAR_OK);
  enrolFreshRecord();
  ::kill(enroller, SIGKILL);
  ::waitpid(enroller, nullptr, 0);
}

// A child of a process that used libSKF opens connections of its own: its enrolment
// belongs to it and ends when it exits, and the parent's connections keep working.
TEST_F(ClientGoneTest, ForkedChildUsesTheLibraryOnItsOwnConnections) {
  {
    SkfSession parent;
    ASSERT_EQ(parent.result(), SAR_OK);
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SkfSession session;
    if (session.result() != SAR_OK) ::_exit(10);
    ULONG triesLeft = 0;
    char pin[] = "740352";
    if (skf().list->SKF_VerifyPIN(session.app, SKF_USER_TYPE, pin, &triesLeft) != SAR_OK) {
      ::_exit(12);
    }
    FP_RECORD rec{};
    rec.uId = kRecordId;
    std::strcpy(rec.name, "child");
    rec.uAttr = FP_ATTR_CRYPTO;
    // No touch comes: the enrolment is begun and the call answers "no finger".
    const ULONG code = skf().registerFinger(session.app, &rec);
    ::_exit(code == FP_ERR_NO_FINGER ? 0 : 11);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "10: the child could not open the key, 11: register failed, 12: PIN refused";
  // Over the parent's sockets the child would have looked like the parent, which is
  // still connected, and its enrolment would run on.
  EXPECT_TRUE(waitForKey(client, serial, [](const auto& k) { return !anEnrolmentRuns(k); }));

  SkfSession again;
  ASSERT_EQ(again.result(), SAR_OK);
  FP_RECORD records[FP_MAX_RECORDS] = {};
  FP_INFO info{};
  info.pRecords = records;
  EXPECT_EQ(skf().getInfo(again.dev, &info), SAR_OK);
}

}  // namespace
}  // namespace vkey::test
