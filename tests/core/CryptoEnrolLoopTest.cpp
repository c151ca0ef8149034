// The encryption enrolment loop that the window and the command line share, over the
// scripted fake device library: how each end is reached and what the key is told.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "FakeDevice.h"
#include "MorvaneToolForWBF/core/CryptoEnrolLoop.h"

namespace {

using namespace std::chrono_literals;

struct RecordingSink : core::CryptoEnrolSink {
  void TouchAccepted(std::uint32_t samples, std::uint32_t enrollCount) override {
    accepted.push_back(samples);
    total = enrollCount;
    if (samples == cancelAfter) running->store(false);
  }
  void FingerLifted() override { ++lifts; }
  bool GoOnAfter(std::uint32_t rc) override {
    refusals.push_back(rc);
    return rc != endOn;
  }
  std::vector<std::uint32_t> accepted, refusals;
  std::uint32_t total = 0;
  int lifts = 0;
  std::uint32_t endOn = 0;        // the refusal the sink ends the enrolment on
  std::uint32_t cancelAfter = 0;  // the touch after which `running` clears
  std::atomic<bool>* running = nullptr;
};

class CryptoEnrolLoopTest : public FakeDeviceTest {
 protected:
  CryptoEnrolLoopTest() {
    record.uId = 3;
    record.uAttr = FP_ATTR_CRYPTO;
    sink.running = &running;
  }

  core::CryptoEnrolResult Run(std::chrono::milliseconds timeout = 5s) {
    ConnectFresh();
    return core::RunCryptoEnrolment(dev, record, 4, running, timeout,
                                    std::chrono::steady_clock::now(), sink);
  }
  // The key holds the record once the last touch counted.
  void KeyStoresRecord() { script().records = {record}; }
  int Stops() {
    const auto& calls = script().calls;
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const std::string& c) {
      return c.rfind("V_FP_StopRegister", 0) == 0;
    }));
  }

  FP_RECORD record{};
  std::atomic<bool> running{true};
  RecordingSink sink;
};

TEST_F(CryptoEnrolLoopTest, PoorImagesAndRestingFingersAreAskedAgainUntilEveryTouchCounts) {
  KeyStoresRecord();
  script().registerRcs = {FP_ERR_IMAGE, 0, FP_ERR_NOT_LIFTED, FP_ERR_NO_FINGER, 0, 0, 0};
  // After the first touch the finger rests twice before it lifts.
  script().statusOuts = {1, 1, 0};
  const auto result = Run();
  EXPECT_EQ(result.end, core::CryptoEnrolEnd::Enrolled);
  EXPECT_EQ(sink.accepted, (std::vector<std::uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(sink.total, 4u);
  // No-finger answers are the normal wait, not a refusal.
  EXPECT_EQ(sink.refusals, (std::vector<std::uint32_t>{FP_ERR_IMAGE, FP_ERR_NOT_LIFTED}));
  EXPECT_EQ(sink.lifts, 3);
  EXPECT_EQ(Stops(), 0);
}

TEST_F(CryptoEnrolLoopTest, AKeyThatRestartedMidEnrolmentIsIncompleteAndStopped) {
  // Every touch accepted, yet the key's list lacks the record afterwards.
  const auto result = Run();
  EXPECT_EQ(result.end, core::CryptoEnrolEnd::Incomplete);
  EXPECT_EQ(sink.accepted.size(), 4u);
  EXPECT_EQ(Stops(), 1);
}

TEST_F(CryptoEnrolLoopTest, ATouchThatNeverComesTimesOutWithTheStopsResult) {
  script().registerRc = FP_ERR_NO_FINGER;
  script().stopRc = 0x0A000001;
  const auto result = Run(30ms);
  EXPECT_EQ(result.end, core::CryptoEnrolEnd::TimedOut);
  EXPECT_EQ(result.code, 0x0A000001u);
  EXPECT_TRUE(sink.accepted.empty());
  EXPECT_EQ(Stops(), 1);
}

TEST_F(CryptoEnrolLoopTest, AFingerThatStaysOnTimesOutAtTheNextRegisterCall) {
  script().registerRcs = {0};
  script().registerRc = FP_ERR_NOT_LIFTED;
  script().statusOut = 1;
  const auto result = Run(50ms);
  EXPECT_EQ(result.end, core::CryptoEnrolEnd::TimedOut);
  EXPECT_EQ(sink.accepted, (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(sink.lifts, 0);
}

TEST_F(CryptoEnrolLoopTest, CancellingBetweenTouchesStopsTheKeysEnrolment) {
  sink.cancelAfter = 2;
  const auto result = Run();
  EXPECT_EQ(result.end, core::CryptoEnrolEnd::Cancelled);
  EXPECT_EQ(sink.accepted, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(Stops(), 1);
}

TEST_F(CryptoEnrolLoopTest, TheSinkEndsOnARefusalFromRegisterOrFromTheLiftWait) {
  constexpr std::uint32_t kGone = 0x0A000023;
  struct Case {
    const char* where;
    std::deque<ULONG> registerRcs;
    ULONG getStatusRc;
    std::size_t accepted;
  };
  for (const Case& c : {Case{"register", {kGone}, SAR_OK, 0}, Case{"status", {0}, kGone, 1}}) {
    SCOPED_TRACE(c.where);
    script().registerRcs = c.registerRcs;
    script().getStatusRc = c.getStatusRc;
    sink = RecordingSink{};
    sink.running = &running;
    sink.endOn = kGone;
    dev.Disconnect();
    const auto result = Run();
    EXPECT_EQ(result.end, core::CryptoEnrolEnd::Failed);
    EXPECT_EQ(result.code, kGone);
    EXPECT_EQ(sink.accepted.size(), c.accepted);
    EXPECT_EQ(Stops(), 1);
  }
}

}  // namespace
