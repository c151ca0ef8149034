/*
 * Drives a VirtualKey's finger enrolment and matching through simulated touches: Touch places a
 * named finger, a Register or Match call uses up that placement, and Lift takes the finger away.
 * Each test gets a new key in a temporary directory of its own. Four accepted touches under one id
 * make a stored record, which the tests then read back or match against. Two tests call Register
 * in a loop on a second thread while the test thread supplies the touches or the stop.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "TempDir.h"

namespace vkey {
namespace {

using namespace std::chrono_literals;
using test::NewKey;
using test::Reopen;
using test::TempDir;

// The record starts zeroed and the copy leaves out the last byte, so a name that is too long is
// cut off but still terminated.
FP_RECORD Record(uint32_t id, const char* name, uint32_t attr = FP_ATTR_CRYPTO) {
  FP_RECORD record{};
  record.uId = id;
  std::strncpy(record.name, name, sizeof record.name - 1);
  record.uAttr = attr;
  return record;
}

// Enrols finger into record id with touches placed before each register call.
void Enroll(VirtualKey& key, uint32_t id, const char* finger, uint32_t attr = FP_ATTR_CRYPTO) {
  // A failed ASSERT here returns from Enroll only: the calling test carries on with a finger that
  // is not fully enrolled.
  for (int touch = 0; touch < 4; ++touch) {
    ASSERT_EQ(key.Touch(finger), SAR_OK);
    ASSERT_EQ(key.Register(Record(id, finger, attr)), SAR_OK);
    key.Lift();
  }
}

class Fingers : public ::testing::Test {
 protected:
  void SetUp() override {
    key_ = NewKey(dir_, "K1");
    ASSERT_TRUE(key_);
  }
  // Declared before key_ and so destroyed after it: the key is gone before its directory is.
  TempDir dir_;
  std::unique_ptr<VirtualKey> key_;
};

TEST_F(Fingers, EnrolmentDrivenFromAnotherThread) {
  std::atomic<int> accepted{0};
  std::atomic<int> refused{0};
  std::atomic<uint32_t> lastRefusal{0};
  // The tool's loop: register again and again until the fourth accepted touch.
  std::thread enroller([&] {
    // Bounds the loop, so a touch that is never accepted ends in a failed count and not in a hang.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (accepted < 4 && std::chrono::steady_clock::now() < deadline) {
      const uint32_t rc = key_->Register(Record(3, "right thumb"));
      // kFpErrNoFinger is an idle turn of the loop, so it counts neither as accepted nor as
      // refused.
      if (rc == SAR_OK)
        ++accepted;
      else if (rc != kFpErrNoFinger) {
        // The code is stored before the count goes up, so a thread that sees the new count can
        // also read the reason.
        lastRefusal = rc;
        ++refused;
      }
    }
  });
  // Returns the count it last saw and not just a yes or no, so a failed ASSERT prints how far the
  // enrolment got.
  auto waitFor = [](const std::atomic<int>& counter, int count) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (counter < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
    }
    return counter.load();
  };
  auto waitForAccepted = [&](int count) { return waitFor(accepted, count); };
  key_->Touch("thumb");
  // Lift has to wait for this: a placement lifted before a Register call has used it is lost.
  ASSERT_EQ(waitForAccepted(1), 1);
  key_->Lift();
  // A different finger is refused and does not count.
  key_->Touch("index");
  ASSERT_EQ(waitFor(refused, 1), 1);
  key_->Lift();
  EXPECT_EQ(accepted.load(), 1);
  for (int count = 2; count <= 4; ++count) {
    key_->Touch("thumb");
    ASSERT_EQ(waitForAccepted(count), count);
    key_->Lift();
  }
  enroller.join();
  // The loop kept calling while the index finger rested, yet only one refusal is counted: a
  // refused placement is used up as well.
  EXPECT_EQ(refused.load(), 1);
  EXPECT_EQ(lastRefusal.load(), kFpErrFingerRefused);

  FingerInfo info;
  ASSERT_EQ(key_->GetFingerInfo(&info), SAR_OK);
  EXPECT_EQ(info.enrollCount, 4u);
  EXPECT_EQ(info.maxCount, 10u);
  ASSERT_EQ(info.records.size(), 1u);
  EXPECT_EQ(info.records[0].uId, 3u);
  // The stored name comes from the record given to Register, not from the finger named in Touch
  // ("thumb").
  EXPECT_STREQ(info.records[0].name, "right thumb");
  EXPECT_EQ(info.records[0].uAttr, FP_ATTR_CRYPTO);
}

TEST_F(Fingers, StopWakesAWaitingRegister) {
  std::atomic<uint32_t> result{0};
  std::atomic<bool> finished{false};
  std::thread enroller([&] {
    // Retried only if the stop raced ahead of the wait.
    for (int i = 0; i < 20; ++i) {
      result = key_->Register(Record(0, "thumb"));
      if (result == kFpErrStopped) break;
    }
    finished = true;
  });
  while (!finished) {
    std::this_thread::sleep_for(30ms);
    // Sent again on each pass, because a stop that arrives before Register waits does not end that
    // later wait.
    EXPECT_EQ(key_->StopRegister(0), SAR_OK);
    // Calls on other threads are answered while the register waits.
    uint32_t status = 9;
    // Since status starts at 9, reading 0 proves that the call filled it in.
    EXPECT_EQ(key_->GetStatus(&status), SAR_OK);
    EXPECT_EQ(status, 0u);
  }
  enroller.join();
  EXPECT_EQ(result.load(), kFpErrStopped);
  FingerInfo info;
  key_->GetFingerInfo(&info);
  EXPECT_TRUE(info.records.empty());
}

TEST_F(Fingers, AbandonEndsOnlyTheCallersEnrolments) {
  constexpr CallerId kFirst = 101;
  constexpr CallerId kSecond = 202;
  ASSERT_EQ(key_->Touch("thumb"), SAR_OK);
  ASSERT_EQ(key_->Register(Record(3, "thumb"), kFirst), SAR_OK);
  key_->Lift();
  // The two kinds of enrolment run side by side here, each with its own caller, so ending one can
  // be told from ending both.
  ASSERT_EQ(key_->WbfEnrollBegin("S-1-22-1-1000", 1, kSecond), kWinBioOk);

  key_->AbandonEnrollments(kSecond);
  KeyStatus status = key_->GetKeyStatus();
  EXPECT_FALSE(status.wbfEnrollment.running);
  ASSERT_TRUE(status.deviceEnrollment.running) << "another caller's enrolment was ended";
  EXPECT_EQ(status.deviceEnrollment.id, 3u);
  EXPECT_EQ(status.deviceEnrollment.accepted, 1u);

  key_->AbandonEnrollments(kFirst);
  EXPECT_FALSE(key_->GetKeyStatus().deviceEnrollment.running);
  // Starting again needs every touch: the first one was thrown away with it.
  ASSERT_EQ(key_->Touch("index"), SAR_OK);
  // A different finger is used on purpose: had the old enrolment gone on, "index" would be refused
  // after "thumb".
  EXPECT_EQ(key_->Register(Record(3, "index"), kFirst), SAR_OK);
  EXPECT_EQ(key_->GetKeyStatus().deviceEnrollment.accepted, 1u);
}

TEST_F(Fingers, EachPlacementServesOneSample) {
  key_->Touch("thumb");
  EXPECT_EQ(key_->Register(Record(0, "a")), SAR_OK);
  // The finger still rests, but its placement is used: no second sample.
  EXPECT_EQ(key_->Register(Record(0, "a")), kFpErrNoFinger);
  uint32_t status = 0;
  EXPECT_EQ(key_->GetStatus(&status), SAR_OK);
  // The status tells whether a finger rests on the sensor, not whether its placement can still
  // give a sample.
  EXPECT_EQ(status, 1u);
  key_->Lift();
  EXPECT_EQ(key_->GetStatus(&status), SAR_OK);
  EXPECT_EQ(status, 0u);
  // A placement lifted before any call used it is gone.
  key_->Touch("thumb");
  key_->Lift();
  EXPECT_EQ(key_->Register(Record(0, "a")), kFpErrNoFinger);
}

TEST_F(Fingers, RegisterRefusals) {
  Enroll(*key_, 0, "thumb");
  FP_RECORD unterminated = Record(1, "x");
  // Overwrites the terminator too, which Record would otherwise always leave in place.
  std::memset(unterminated.name, 'n', sizeof unterminated.name);
  EXPECT_EQ(key_->Register(unterminated), SAR_NAMELENERR);
  // The key holds 10 fingers with ids from 0, so 10 is the first id out of range.
  EXPECT_EQ(key_->Register(Record(10, "x")), FP_ERR_ID);
  EXPECT_EQ(key_->Register(Record(0, "x")), FP_ERR_ID);  // taken
  // A finger already stored is refused; a bad touch is an image error.
  key_->Touch("thumb");
  EXPECT_EQ(key_->Register(Record(1, "x")), kFpErrFingerRefused);
  key_->Touch("index", true);
  EXPECT_EQ(key_->Register(Record(1, "x")), kFpErrBadTouch);
  EXPECT_EQ(key_->StopRegister(2), FP_ERR_ID);  // another id is being enrolled
  EXPECT_EQ(key_->Touch(""), SAR_INVALIDPARAMERR);
}

TEST_F(Fingers, MatchAnswersAndAttributes) {
  Enroll(*key_, 0, "thumb");
  Enroll(*key_, 1, "index", 0);
  // Leaves id 1 without FP_ATTR_CRYPTO, which is why "index" below is recognised but answered with
  // FP_ERR_NO_PERMISSION.
  EXPECT_EQ(key_->SetAttr(1, FP_ATTR_WBF), SAR_OK);
  EXPECT_EQ(key_->SetAttr(7, 0), FP_ERR_ID);

  struct Case {
    const char* finger;
    bool bad;
    uint32_t expected;
  };
  // The rows run in order on one key. At most three failures come between the two successes, fewer
  // than the five that lock matching, so the last row can still succeed.
  const Case kCases[] = {
      {"thumb", false, SAR_OK},        {"index", false, FP_ERR_NO_PERMISSION},
      {"thumb", true, kFpErrBadTouch}, {"pinky", false, FP_ERR_NO_MATCH},
      {"thumb", false, SAR_OK},  // a success ends the run of failures
  };
  for (const Case& c : kCases) {
    key_->Touch(c.finger, c.bad);
    // Match must overwrite the 99 with 0, the id of "thumb"; after a failure the value is not
    // checked.
    uint32_t id = 99;
    EXPECT_EQ(key_->Match(&id), c.expected) << c.finger;
    if (c.expected == SAR_OK) {
      EXPECT_EQ(id, 0u);
    }
  }
  uint32_t id = 0;
  key_->Lift();
  EXPECT_EQ(key_->Match(&id), kFpErrNoFinger);

  // Attributes survive a re-open.
  key_.reset();
  // The old object is released first, so what follows is read from the state file and not from
  // memory.
  key_ = Reopen(dir_, "K1");
  ASSERT_TRUE(key_);
  FingerInfo info;
  key_->GetFingerInfo(&info);
  ASSERT_EQ(info.records.size(), 2u);
  EXPECT_EQ(info.records[1].uAttr, FP_ATTR_WBF);
}

TEST_F(Fingers, FiveFailedMatchesLockUntilPinVerified) {
  Enroll(*key_, 0, "thumb");
  uint32_t id = 0;
  for (int i = 0; i < 4; ++i) {
    key_->Touch("stranger");
    EXPECT_EQ(key_->Match(&id), FP_ERR_NO_MATCH);
  }
  key_->Touch("stranger");
  // The fifth miss reports the lock itself: four answers of FP_ERR_NO_MATCH, then SAR_PIN_LOCKED.
  EXPECT_EQ(key_->Match(&id), SAR_PIN_LOCKED);
  key_->Touch("thumb");
  // Once locked, even the enrolled finger is turned away, and the re-open below does not lift the
  // lock.
  EXPECT_EQ(key_->Match(&id), SAR_PIN_LOCKED);

  key_.reset();
  key_ = Reopen(dir_, "K1");
  ASSERT_TRUE(key_);
  key_->Touch("thumb");
  EXPECT_EQ(key_->Match(&id), SAR_PIN_LOCKED);
  uint32_t left = 0;
  ASSERT_EQ(key_->VerifyPin("740352", &left), SAR_OK);
  key_->Touch("thumb");
  EXPECT_EQ(key_->Match(&id), SAR_OK);
}

}  // namespace
}  // namespace vkey
