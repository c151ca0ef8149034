// Fingerprint enrolment, listing, attributes and matching through libSKF, with the
// touches made by the vkey command.
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "DaemonFixture.h"
#include "vkey/core/KeyCodes.h"

namespace vkey::test {
namespace {

FP_RECORD record(ULONG id, const char* name, ULONG attr) {
  FP_RECORD r{};
  r.uId = id;
  std::strncpy(r.name, name, sizeof r.name - 1);
  r.uAttr = attr;
  return r;
}

struct FingerList {
  FP_INFO info{};
  FP_RECORD records[FP_MAX_RECORDS]{};
};

ULONG readList(DEVHANDLE dev, FingerList& list) {
  list = FingerList{};
  list.info.pRecords = list.records;
  return skf().getInfo(dev, &list.info);
}

void touch(const std::string& finger) {
  const CommandResult r = runVkey({"touch", finger});
  ASSERT_EQ(r.exitCode, 0) << r.out;
}

void lift() {
  const CommandResult r = runVkey({"lift"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
}

// Enrols `finger` as record `id` with four touches of the vkey command.
void enrol(const SkfSession& s, ULONG id, const char* name, const std::string& finger) {
  FP_RECORD rec = record(id, name, FP_ATTR_CRYPTO);
  for (int i = 0; i < 4; ++i) {
    touch(finger);
    ASSERT_EQ(skf().registerFinger(s.app, &rec), SAR_OK) << "touch " << i;
    lift();
  }
}

TEST_F(KeyFixture, FourTouchEnrolmentStoresTheRecordAndListsIt) {
  SkfSession s;
  ASSERT_EQ(s.result(), SAR_OK);
  ASSERT_EQ(s.login(), SAR_OK);
  FingerList list;
  ASSERT_EQ(readList(s.dev, list), SAR_OK);
  EXPECT_EQ(list.info.uEnrollCount, 4u);
  EXPECT_EQ(list.info.uMaxCount, 10u);
  EXPECT_EQ(list.info.uCount, 0u);

  FP_RECORD rec = record(2, "right thumb", FP_ATTR_CRYPTO);
  // No touch: the call waits briefly and answers "no finger".
  EXPECT_EQ(skf().registerFinger(s.app, &rec), FP_ERR_NO_FINGER);
  for (int i = 0; i < 4; ++i) {
    touch("thumb");
    ASSERT_EQ(skf().registerFinger(s.app, &rec), SAR_OK) << "touch " << i;
    // A resting finger serves one sample only.
    if (i == 0) {
      EXPECT_EQ(skf().registerFinger(s.app, &rec), FP_ERR_NO_FINGER);
    }
    if (i < 3) {
      ASSERT_EQ(readList(s.dev, list), SAR_OK);
      EXPECT_EQ(list.info.uCount, 0u) << "stored before the last touch";
    }
    lift();
  }
  ASSERT_EQ(readList(s.dev, list), SAR_OK);
  ASSERT_EQ(list.info.uCount, 1u);
  EXPECT_EQ(list.records[0].uId, 2u);
  EXPECT_STREQ(list.records[0].name, "right thumb");
  EXPECT_EQ(list.records[0].uAttr, FP_ATTR_CRYPTO);
}

TEST_F(KeyFixture, EnrolmentRefusesOtherAndStoredFingers) {
  SkfSession s;
  ASSERT_EQ(s.result(), SAR_OK);
  ASSERT_EQ(s.login(), SAR_OK);
  enrol(s, 0, "thumb", "thumb");
  FP_RECORD rec = record(1, "index", FP_ATTR_CRYPTO);
  touch("thumb");  // already stored as record 0
  EXPECT_EQ(skf().registerFinger(s.app, &rec), kFpErrFingerRefused);
  lift();
  touch("index");
  EXPECT_EQ(skf().registerFinger(s.app, &rec), SAR_OK);
  lift();
  touch("middle");  // not the enrolment's first finger
  EXPECT_EQ(skf().registerFinger(s.app, &rec), kFpErrFingerRefused);
  lift();
}

TEST_F(KeyFixture, MatchAnswersFollowTheBindingAndLockAfterFiveFailures) {
  SkfSession s;
  ASSERT_EQ(s.result(), SAR_OK);
  ASSERT_EQ(s.login(), SAR_OK);
  enrol(s, 0, "thumb", "thumb");
  ULONG value = 0;
  EXPECT_EQ(skf().match(s.app, &value), FP_ERR_NO_FINGER);

  touch("thumb");
  EXPECT_EQ(skf().match(s.app, &value), SAR_OK);
  lift();
  ASSERT_EQ(skf().setAttr(s.dev, 0, 0), SAR_OK);
  FingerList list;
  ASSERT_EQ(readList(s.dev, list), SAR_OK);
  EXPECT_EQ(list.records[0].uAttr, 0u);
  touch("thumb");
  EXPECT_EQ(skf().match(s.app, &value), FP_ERR_NO_PERMISSION);
  lift();
  ASSERT_EQ(skf().setAttr(s.dev, 0, FP_ATTR_CRYPTO), SAR_OK);
  EXPECT_EQ(skf().setAttr(s.dev, 7, FP_ATTR_CRYPTO), FP_ERR_ID);
  touch("thumb");  // a success starts the failure count afresh
  EXPECT_EQ(skf().match(s.app, &value), SAR_OK);
  lift();

  for (int i = 0; i < 5; ++i) {
    touch("stranger");
    const ULONG code = skf().match(s.app, &value);
    // The fifth failure may already answer with the lock.
    EXPECT_TRUE(code == FP_ERR_NO_MATCH || (i == 4 && code == SAR_PIN_LOCKED)) << i;
    lift();
  }
  touch("thumb");
  EXPECT_EQ(skf().match(s.app, &value), SAR_PIN_LOCKED);
  lift();
  std::string pin = "740352";
  ULONG retry = 0;
  ASSERT_EQ(skf().list->SKF_VerifyPIN(s.app, SKF_USER_TYPE, pin.data(), &retry), SAR_OK);
  touch("thumb");
  EXPECT_EQ(skf().match(s.app, &value), SAR_OK);
  lift();
}

TEST_F(KeyFixture, StatusReportsARestingFinger) {
  SkfSession s;
  ASSERT_EQ(s.result(), SAR_OK);
  ULONG status = 7;
  ASSERT_EQ(skf().getStatus(s.app, &status), SAR_OK);
  EXPECT_EQ(status, 0u);
  touch("thumb");
  ASSERT_EQ(skf().getStatus(s.app, &status), SAR_OK);
  EXPECT_EQ(status, 1u);
  lift();
  ASSERT_EQ(skf().getStatus(s.app, &status), SAR_OK);
  EXPECT_EQ(status, 0u);
  // tap: placed, then lifted by the command itself
  ASSERT_EQ(runVkey({"tap", "thumb"}).exitCode, 0);
  ASSERT_EQ(skf().getStatus(s.app, &status), SAR_OK);
  EXPECT_EQ(status, 0u);
}

TEST_F(KeyFixture, StopFromAnotherThreadEndsAWaitingRegister) {
  SkfSession s;
  ASSERT_EQ(s.result(), SAR_OK);
  ASSERT_EQ(s.login(), SAR_OK);
  FP_RECORD rec = record(3, "late", FP_ATTR_CRYPTO);
  touch("late");
  ASSERT_EQ(skf().registerFinger(s.app, &rec), SAR_OK);
  lift();

  // The enrolment waits for its second touch; the stop comes from elsewhere once the
  // daemon shows the call waiting. Should the call's own bound run out first on a
  // loaded machine, the round is simply repeated.
  const std::string serial = firstSerial();
  ULONG result = FP_ERR_NO_FINGER;
  for (int round = 0; round < 10 && result == FP_ERR_NO_FINGER; ++round) {
    auto waiting =
        std::async(std::launch::async, [&] { return skf().registerFinger(s.app, &rec); });
    ASSERT_TRUE(waitForKey(client, serial, [&](const proto::KeyStatus& k) {
      return k.sensorWaiters > 0 ||
             waiting.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    EXPECT_EQ(skf().stopRegister(s.app, 3), SAR_OK);
    result = waiting.get();
  }
  EXPECT_EQ(result, FP_ERR_STOPPED);

  // Nothing of the stopped enrolment is kept.
  FingerList list;
  ASSERT_EQ(readList(s.dev, list), SAR_OK);
  EXPECT_EQ(list.info.uCount, 0u);
}

}  // namespace
}  // namespace vkey::test
