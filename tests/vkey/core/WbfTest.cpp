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
using test::TempDir;

constexpr char kUser[] = "S-1-22-1-1000";
constexpr char kOther[] = "S-1-22-1-1001";

class Wbf : public ::testing::Test {
 protected:
  void SetUp() override {
    KeyOptions options;
    options.captureCount = 3;
    key_ = NewKey(dir_, "K1", options);
    ASSERT_TRUE(key_);
  }

  uint32_t Capture(const char* finger, bool bad = false, uint32_t* reject = nullptr) {
    key_->Touch(finger, bad);
    uint32_t detail = 0;
    const uint32_t rc = key_->WbfEnrollCapture(&detail);
    if (reject) *reject = detail;
    key_->Lift();
    return rc;
  }

  // A complete framework enrolment of finger for identity.
  void EnrollWbf(const char* identity, uint32_t subFactor, const char* finger) {
    ASSERT_EQ(key_->WbfEnrollBegin(identity, subFactor), kWinBioOk);
    EXPECT_EQ(Capture(finger), kWinBioMoreData);
    EXPECT_EQ(Capture(finger), kWinBioMoreData);
    EXPECT_EQ(Capture(finger), kWinBioOk);
    ASSERT_EQ(key_->WbfEnrollCommit(), kWinBioOk);
  }

  ControlFrame Command(uint8_t code, uint8_t parameter) {
    ControlFrame in{};
    const uint8_t head[16] = {0x53, 0x01, 0x10,      0x33, 0,    0,    0,    0,
                              0x00, code, parameter, 0x02, 0x01, 0x00, 0x01, 0x00};
    std::copy(std::begin(head), std::end(head), in.begin());
    return in;
  }

  static uint32_t Status(const ControlFrame& out) {
    return out[8] | out[9] << 8 | out[10] << 16 | static_cast<uint32_t>(out[11]) << 24;
  }

  TempDir dir_;
  std::unique_ptr<VirtualKey> key_;
};

TEST_F(Wbf, EnrolCommitListAndDelete) {
  ASSERT_EQ(key_->WbfEnrollBegin(kUser, 3), kWinBioOk);
  uint32_t reject = 0;
  EXPECT_EQ(Capture("thumb"), kWinBioMoreData);
  EXPECT_EQ(Capture("thumb", true, &reject), kWinBioBadCapture);
  EXPECT_EQ(reject, kRejectPoorQuality);
  EXPECT_EQ(Capture("index", false, &reject), kWinBioBadCapture);
  EXPECT_EQ(reject, kRejectMergeFailure);
  EXPECT_EQ(key_->WbfEnrollCommit(), kWinBioInvalidDeviceState);  // not complete yet
  EXPECT_EQ(Capture("thumb"), kWinBioMoreData);
  EXPECT_EQ(Capture("thumb"), kWinBioOk);
  ASSERT_EQ(key_->WbfEnrollCommit(), kWinBioOk);

  FingerInfo info;
  key_->GetFingerInfo(&info);
  ASSERT_EQ(info.records.size(), 1u);
  EXPECT_EQ(info.records[0].uId, 2u);
  EXPECT_EQ(info.records[0].uAttr, FP_ATTR_WBF);
  EXPECT_EQ(key_->GetKeyStatus().records[0].owner, kUser);

  EnrollWbf(kOther, 1, "index");
  std::vector<uint32_t> subFactors;
  ASSERT_EQ(key_->WbfEnumEnrollments(kUser, &subFactors), kWinBioOk);
  EXPECT_EQ(subFactors, std::vector<uint32_t>{3});

  // The record id must be free, and a stored finger cannot be enrolled twice.
  EXPECT_EQ(key_->WbfEnrollBegin(kUser, 3), kWinBioDuplicateTemplate);
  EXPECT_EQ(key_->WbfEnrollBegin(kUser, 0), kWinBioInvalidSubFactor);
  EXPECT_EQ(key_->WbfEnrollBegin(kUser, 11), kWinBioInvalidSubFactor);
  ASSERT_EQ(key_->WbfEnrollBegin(kUser, 5), kWinBioOk);
  EXPECT_EQ(Capture("thumb", false, &reject), kWinBioBadCapture);
  EXPECT_EQ(reject, kRejectMergeFailure);
  EXPECT_EQ(key_->WbfEnrollDiscard(), kWinBioOk);
  EXPECT_EQ(key_->WbfEnrollCapture(&reject), kWinBioInvalidDeviceState);

  // Deleting one identity's templates leaves the other's.
  ASSERT_EQ(key_->WbfDeleteTemplates(kUser), kWinBioOk);
  ASSERT_EQ(key_->WbfEnumEnrollments(kUser, &subFactors), kWinBioOk);
  EXPECT_TRUE(subFactors.empty());
  ASSERT_EQ(key_->WbfEnumEnrollments(kOther, &subFactors), kWinBioOk);
  EXPECT_EQ(subFactors, std::vector<uint32_t>{1});
}

TEST_F(Wbf, CancelFromAnotherThreadWakesTheCapture) {
  ASSERT_EQ(key_->WbfEnrollBegin(kUser, 1), kWinBioOk);
  std::atomic<uint32_t> result{0};
  std::thread capturer([&] {
    uint32_t reject = 0;
    result = key_->WbfEnrollCapture(&reject, 10s);
  });
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(key_->WbfCancel(), kWinBioOk);
  capturer.join();  // returns long before its 10 s bound
  EXPECT_EQ(result.load(), kWinBioCanceled);
  // The cancel sticks until the enrolment is discarded.
  uint32_t reject = 0;
  EXPECT_EQ(key_->WbfEnrollCapture(&reject), kWinBioCanceled);
  EXPECT_EQ(key_->WbfEnrollCommit(), kWinBioCanceled);
  EXPECT_EQ(key_->WbfEnrollDiscard(), kWinBioOk);
  EXPECT_EQ(key_->WbfEnrollCapture(&reject), kWinBioInvalidDeviceState);
}

TEST_F(Wbf, CaptureWithoutTouchAsksAgain) {
  ASSERT_EQ(key_->WbfEnrollBegin(kUser, 1), kWinBioOk);
  uint32_t reject = 0;
  EXPECT_EQ(key_->WbfEnrollCapture(&reject, 1ms), kWinBioNoSampleYet);
}

TEST_F(Wbf, ControlFrames) {
  EnrollWbf(kUser, 1, "thumb");  // id 0
  EnrollWbf(kUser, 4, "index");  // id 3
  for (int touch = 0; touch < 4; ++touch) {
    key_->Touch("ring");
    FP_RECORD record{};
    record.uId = 1;
    std::strcpy(record.name, "ring");
    record.uAttr = FP_ATTR_CRYPTO;
    ASSERT_EQ(key_->Register(record), SAR_OK);
  }

  ControlFrame out{};
  ASSERT_EQ(key_->ControlUnit(Command(0x73, 0x01), &out, false), kWinBioOk);
  EXPECT_EQ(Status(out), 0x9000u);
  EXPECT_EQ(out[16] | out[17] << 8, 4);   // uEnrollCount
  EXPECT_EQ(out[18] | out[19] << 8, 10);  // uMaxCount
  EXPECT_EQ(out[20] | out[21] << 8, 3);   // captures

  ASSERT_EQ(key_->ControlUnit(Command(0x74, 0x01), &out, false), kWinBioOk);
  EXPECT_EQ(Status(out), 0x9000u);
  EXPECT_EQ(out[4] & 0x0F, 3);
  EXPECT_EQ(out[16], 0);
  EXPECT_EQ(out[16 + 33], 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(&out[16 + 33 + 1]), "ring");
  EXPECT_EQ(out[16 + 66], 3);

  // Reading needs no user state; deleting does, and without it nothing goes.
  FingerInfo info;
  for (const ControlFrame& frame : {Command(0x72, 3), Command(0x76, 0x00)}) {
    ASSERT_EQ(key_->ControlUnit(frame, &out, false), kWinBioOk);
    EXPECT_EQ(Status(out), SAR_USER_NOT_LOGGED_IN) << std::hex << int(frame[9]);
  }
  key_->GetFingerInfo(&info);
  EXPECT_EQ(info.records.size(), 3u);

  ASSERT_EQ(key_->ControlUnit(Command(0x72, 3), &out, true), kWinBioOk);
  EXPECT_EQ(Status(out), 0x9000u);
  ASSERT_EQ(key_->ControlUnit(Command(0x76, 0x00), &out, true), kWinBioOk);
  EXPECT_EQ(Status(out), 0x9000u);
  key_->GetFingerInfo(&info);
  ASSERT_EQ(info.records.size(), 1u);  // only the encryption fingerprint is left
  EXPECT_EQ(info.records[0].uId, 1u);

  // Malformed frames get a status other than 0x9000 and change nothing.
  ControlFrame badHeader = Command(0x73, 0x01);
  badHeader[0] = 0x54;
  ControlFrame badFixed = Command(0x74, 0x01);
  badFixed[11] = 0x03;
  const ControlFrame kMalformed[] = {badHeader,          badFixed,         Command(0x75, 0x01),
                                     Command(0x72, 10),  Command(0x72, 5), Command(0x73, 0x02),
                                     Command(0x76, 0x01)};
  for (const ControlFrame& frame : kMalformed) {
    ASSERT_EQ(key_->ControlUnit(frame, &out, true), kWinBioOk);
    EXPECT_NE(Status(out), 0x9000u) << std::hex << int(frame[9]) << " " << int(frame[10]);
  }
  key_->GetFingerInfo(&info);
  EXPECT_EQ(info.records.size(), 1u);
}

}  // namespace
}  // namespace vkey
