// Proving the owner and starting an enrolment, as the window, the command line and the
// age plugin share them, over the scripted fake device library: what reaches the key
// and which named end each of its answers gives.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FakeDevice.h"
#include "MorvaneToolForWBF/core/EnrolSetup.h"
#include "MorvaneToolForWBF/core/FingerprintRecords.h"
#include "MorvaneToolForWBF/core/ProveOwner.h"

namespace {

using namespace std::chrono_literals;

// Adds a count of calls to the fake device, because these tests care how often the key is asked
// and not just whether it was.
class ProveOwnerTest : public FakeDeviceTest {
 protected:
  int Calls(const std::string& name) {
    const auto& calls = script().calls;
    return static_cast<int>(std::count_if(
        calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(name, 0) == 0; }));
  }
};

TEST_F(ProveOwnerTest, APinAttemptEndsByLengthOrByTheKeysAnswer) {
  using core::PinProofEnd;
  struct Case {
    const char* pin;
    ULONG verifyRc;
    PinProofEnd end;
    unsigned triesLeft;
    bool keyAsked;
  };
  // The limits are 6 and 16 characters, with 5 and 17 just outside. The rows of bad length script
  // SAR_OK, so if the key were asked after all they would end as Proven and fail.
  const Case cases[] = {
      {"12345", SAR_OK, PinProofEnd::BadLength, 0, false},
      {"12345678901234567", SAR_OK, PinProofEnd::BadLength, 0, false},
      {"123456", SAR_OK, PinProofEnd::Proven, 0, true},
      // Six characters in eighteen bytes: the length counts characters.
      {"密码密码密码", SAR_OK, PinProofEnd::Proven, 0, true},
      {"1234567890123456", SAR_PIN_INCORRECT, PinProofEnd::WrongPin, 7, true},
      {"123456", SAR_PIN_LOCKED, PinProofEnd::Locked, 0, true},
      {"123456", SAR_FAIL, PinProofEnd::DeviceError, 0, true},
  };
  ConnectFresh();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pin);
    // The log and the last PIN are cleared for each row; otherwise the call count would add up,
    // and a PIN from the row before could pass for this one.
    script().calls.clear();
    script().verifyPinRc = c.verifyRc;
    script().retryCountOut = 7;
    script().lastPin.clear();
    const core::PinProof proof = core::AttemptPin(dev, c.pin);
    EXPECT_EQ(proof.end, c.end);
    // The fake offers 7 tries in every row, but the number is compared only for a wrong PIN, the
    // end it belongs to.
    if (c.end == PinProofEnd::WrongPin) {
      EXPECT_EQ(proof.triesLeft, c.triesLeft);
    }
    if (c.end == PinProofEnd::DeviceError) {
      EXPECT_EQ(proof.code, c.verifyRc);
    }
    EXPECT_EQ(Calls("SKF_VerifyPIN"), c.keyAsked ? 1 : 0);
    if (c.keyAsked) {
      // The PIN has to arrive byte for byte; the row with eighteen bytes would reveal any cut made
      // at sixteen.
      EXPECT_EQ(script().lastPin, c.pin);
    }
  }
}

TEST_F(ProveOwnerTest, APinAttemptConnectsFirstAndLeavesAFailedConnectionClosed) {
  // The test does not connect by itself: AttemptPin has to do so, and the connection's own error
  // code has to come back in the proof.
  script().connectRc = SAR_FAIL;
  const core::PinProof refused = core::AttemptPin(dev, "123456");
  EXPECT_EQ(refused.end, core::PinProofEnd::ConnectFailed);
  EXPECT_EQ(refused.code, SAR_FAIL);
  EXPECT_FALSE(dev.IsConnected());
  EXPECT_EQ(Calls("SKF_VerifyPIN"), 0);

  script().connectRc = SAR_OK;
  // The failed attempt leaves nothing that hinders the next one: the same device connects and
  // proves the PIN.
  EXPECT_EQ(core::AttemptPin(dev, "123456").end, core::PinProofEnd::Proven);
  EXPECT_TRUE(dev.IsConnected());
}

// Counts what the loop told it; by default it ends at any answer but "no finger yet",
// as the command line and the age plugin do.
struct CountingSink : core::FingerMatchSink {
  // Called ahead of a match; false ends the loop before the key is asked.
  bool BeforeMatch() override {
    ++beforeCalls;
    return beforeAnswer;
  }
  bool GoOnAfter(core::KeyAnswer answer, std::uint32_t rc) override {
    answers.push_back(answer);
    // Runs before the sink decides, so a test can change the key's script between this answer and
    // the next match.
    if (onAnswer) onAnswer(rc);
    // Without a goOn function the base class decides. The qualified name matters, as a plain call
    // would come back to this override.
    return goOn ? goOn(answer) : FingerMatchSink::GoOnAfter(answer, rc);
  }
  bool Pause(std::chrono::milliseconds duration) override {
    ++pauses;
    // The base class still does the pausing; this only counts.
    return FingerMatchSink::Pause(duration);
  }
  bool beforeAnswer = true;
  std::function<bool(core::KeyAnswer)> goOn;
  std::function<void(std::uint32_t)> onAnswer;
  std::vector<core::KeyAnswer> answers;
  int beforeCalls = 0, pauses = 0;
};

TEST_F(ProveOwnerTest, TheFirstRefusalEndsAMatchByItsKind) {
  using core::FingerProofEnd;
  // The default sink ends at the first refusal, even at SAR_UNKNOWNERR, which SortKeyAnswer sorts
  // as AskAgain; here it comes out as DeviceError.
  const std::pair<ULONG, FingerProofEnd> cases[] = {
      {SAR_OK, FingerProofEnd::Proven},
      {FP_ERR_NO_MATCH, FingerProofEnd::NotMatched},
      {SAR_PIN_INCORRECT, FingerProofEnd::NotMatched},
      {FP_ERR_NO_PERMISSION, FingerProofEnd::NotBound},
      {SAR_PIN_LOCKED, FingerProofEnd::Locked},
      {SAR_UNKNOWNERR, FingerProofEnd::DeviceError},
      {FP_ERR_STOPPED, FingerProofEnd::DeviceError},
  };
  for (const auto& [rc, end] : cases) {
    SCOPED_TRACE(rc);
    // Also gives each row an empty call log, which the count of exactly one match below relies on.
    ConnectFresh();
    script().matchRc = rc;
    std::atomic<bool> running{true};
    CountingSink sink;
    const core::FingerProof proof =
        core::RunFingerMatch(dev, running, std::chrono::steady_clock::now() + 5s, sink);
    EXPECT_EQ(proof.end, end);
    // Several codes share one end, so the raw code is kept in the proof for the caller to tell
    // them apart.
    EXPECT_EQ(proof.code, rc);
    EXPECT_EQ(Calls("V_FP_Match"), 1);
  }
}

TEST_F(ProveOwnerTest, NoFingerIsAskedAgainWithPausesUntilTheDeadline) {
  ConnectFresh();
  script().matchRc = FP_ERR_WAIT_FINGER;
  std::atomic<bool> running{true};
  CountingSink sink;
  // Only the deadline can end this run, since the scripted answer never changes; 200 ms leave room
  // for more than one match.
  const core::FingerProof proof =
      core::RunFingerMatch(dev, running, std::chrono::steady_clock::now() + 200ms, sink);
  EXPECT_EQ(proof.end, core::FingerProofEnd::NoTouch);
  // The fake answers at once: each quick answer is followed by a pause, so a key that
  // does not wait keeps no core busy.
  EXPECT_GE(Calls("V_FP_Match"), 2);
  EXPECT_GE(sink.pauses, 1);
  // Fewer pauses than matches: at least one match, such as the last before the deadline, has none
  // after it.
  EXPECT_LT(sink.pauses, Calls("V_FP_Match"));
}

TEST_F(ProveOwnerTest, ASinkThatGoesOnSeesTheMatchThatFollows) {
  // The window's way: a refused finger is shown and the next touch tried.
  ConnectFresh();
  script().matchRc = FP_ERR_NO_MATCH;
  std::atomic<bool> running{true};
  CountingSink sink;
  // Goes on after any answer, so the loop ends here only by a proof.
  sink.goOn = [](core::KeyAnswer) { return true; };
  // Plays the second touch: the first match is refused, this callback scripts a success, and the
  // second match proves the owner.
  sink.onAnswer = [this](std::uint32_t) { script().matchRc = SAR_OK; };
  const core::FingerProof proof =
      core::RunFingerMatch(dev, running, std::chrono::steady_clock::time_point::max(), sink);
  EXPECT_EQ(proof.end, core::FingerProofEnd::Proven);
  // One answer for two matches: the success goes straight into the result and is not shown to the
  // sink.
  EXPECT_EQ(sink.answers, std::vector<core::KeyAnswer>{core::KeyAnswer::WrongProof});
  EXPECT_EQ(Calls("V_FP_Match"), 2);
}

TEST_F(ProveOwnerTest, ACancelOrASinkThatEndsBeforeTheCallAsksNothing) {
  ConnectFresh();
  // Cleared before the loop starts, so the flag has to be tested ahead of the sink: BeforeMatch is
  // not called even once.
  std::atomic<bool> stopped{false};
  CountingSink sink;
  EXPECT_EQ(
      core::RunFingerMatch(dev, stopped, std::chrono::steady_clock::time_point::max(), sink).end,
      core::FingerProofEnd::Cancelled);
  EXPECT_EQ(sink.beforeCalls, 0);

  std::atomic<bool> running{true};
  // Here the flag is set and the sink refuses instead; the end is Cancelled as well.
  sink.beforeAnswer = false;
  EXPECT_EQ(
      core::RunFingerMatch(dev, running, std::chrono::steady_clock::time_point::max(), sink).end,
      core::FingerProofEnd::Cancelled);
  // The same sink served both runs, so this 1 comes from the second run alone.
  EXPECT_EQ(sink.beforeCalls, 1);
  EXPECT_EQ(Calls("V_FP_Match"), 0);
}

// An enrolment's front end whose answers the test sets; it records the order of the
// moments it was asked about.
struct ScriptedEnrolFrontEnd : core::EnrolFrontEnd {
  // As in the task tests, this refers to the very session that PrepareEnrolment is given and has
  // to be outlived by it.
  explicit ScriptedEnrolFrontEnd(CFPDev& session) : session(session) {}
  bool SessionFree() override {
    steps.push_back("free");
    return free;
  }
  bool Connect() override {
    steps.push_back("connect");
    return session.IsConnected() || session.Connect() == SAR_OK;
  }
  // Returns a reference to the scripted list, so what a test puts into it beforehand is what the
  // enrolment sees.
  const core::FingerprintRecords& LastRead() override {
    steps.push_back("list");
    return list;
  }
  bool ReadyForProof(std::uint32_t) override {
    steps.push_back("ready");
    return ready;
  }
  bool Authenticate() override {
    steps.push_back("proof");
    return proven;
  }
  bool ChooseName(char* nameOut) override {
    steps.push_back("name");
    // The name is written even when the answer is a refusal, so the caller has to go by the return
    // value and not by the buffer.
    std::strcpy(nameOut, "thumb");
    return named;
  }
  CFPDev& session;
  core::FingerprintRecords list;
  // By default nothing stands in the way; each refusal row below turns one answer around or fills
  // the list.
  bool free = true, ready = true, proven = true, named = true;
  std::vector<std::string> steps;
};

TEST_F(ProveOwnerTest, AnEnrolmentStartsInOneOrderAndStopsAtTheFirstRefusal) {
  using core::EnrolSetupEnd;
  using Steps = std::vector<std::string>;
  struct Case {
    const char* what;
    // A plain function pointer, which the lambdas below convert to because they capture nothing.
    void (*arrange)(ScriptedEnrolFrontEnd&);
    EnrolSetupEnd end;
    Steps steps;
  };
  // The expected steps end with the one that refuses. Three different refusals share the end
  // GivenUp, and only the recorded steps tell them apart. A full key, 10 of 10 used, is noticed
  // before anyone is asked to authenticate.
  const Case cases[] = {
      {"busy", [](ScriptedEnrolFrontEnd& f) { f.free = false; }, EnrolSetupEnd::Busy, {"free"}},
      {"full",
       [](ScriptedEnrolFrontEnd& f) { f.list.info.uCount = f.list.info.uMaxCount = 10; },
       EnrolSetupEnd::NoRoom,
       {"free", "connect", "list"}},
      {"declined",
       [](ScriptedEnrolFrontEnd& f) { f.ready = false; },
       EnrolSetupEnd::GivenUp,
       {"free", "connect", "list", "ready"}},
      {"not proven",
       [](ScriptedEnrolFrontEnd& f) { f.proven = false; },
       EnrolSetupEnd::GivenUp,
       {"free", "connect", "list", "ready", "proof"}},
      {"no name",
       [](ScriptedEnrolFrontEnd& f) { f.named = false; },
       EnrolSetupEnd::GivenUp,
       {"free", "connect", "list", "ready", "proof", "name"}},
      {"ready",
       [](ScriptedEnrolFrontEnd&) {},
       EnrolSetupEnd::Ready,
       {"free", "connect", "list", "ready", "proof", "name"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new front end for each row, so the recorded steps start empty and the change made by
    // arrange does not carry over.
    ScriptedEnrolFrontEnd frontEnd(dev);
    c.arrange(frontEnd);
    const core::EnrolSetup setup = core::PrepareEnrolment(dev, FP_ATTR_CRYPTO, frontEnd);
    EXPECT_EQ(setup.end, c.end);
    EXPECT_EQ(frontEnd.steps, c.steps);
  }
}

TEST_F(ProveOwnerTest, AReadyEnrolmentTakesTheFreeIdTheNameAndTheKeysTouchCount) {
  // Record 0 is taken; the list last read predates the key and holds no touch count.
  script().records = {FP_RECORD{}};
  // The list in the front end is left unset, so a touch count of 6 can only have come from the
  // key.
  script().enrollCount = 6;
  ScriptedEnrolFrontEnd frontEnd(dev);
  const core::EnrolSetup crypto = core::PrepareEnrolment(dev, FP_ATTR_CRYPTO, frontEnd);
  ASSERT_EQ(crypto.end, core::EnrolSetupEnd::Ready);
  // Id 0 belongs to the scripted record, so the first free one is 1.
  EXPECT_EQ(crypto.record.uId, 1u);
  EXPECT_EQ(crypto.record.uAttr, FP_ATTR_CRYPTO);
  EXPECT_STREQ(crypto.record.name, "thumb");
  EXPECT_EQ(crypto.enrollCount, 6u);

  // A login fingerprint is named by the framework: no name is asked.
  ScriptedEnrolFrontEnd login(dev);
  const core::EnrolSetup wbf = core::PrepareEnrolment(dev, FP_ATTR_WBF, login);
  ASSERT_EQ(wbf.end, core::EnrolSetupEnd::Ready);
  EXPECT_EQ(wbf.record.uAttr, FP_ATTR_WBF);
  EXPECT_EQ(wbf.record.name[0], '\0');
  // The empty name alone would not prove that the question was skipped; the recorded steps do.
  EXPECT_EQ(std::count(login.steps.begin(), login.steps.end(), "name"), 0);
}

}  // namespace
