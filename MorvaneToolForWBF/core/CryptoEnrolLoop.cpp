#include "MorvaneToolForWBF/core/CryptoEnrolLoop.h"

#include <thread>

#include "MorvaneToolForWBF/core/EnrolSteps.h"
#include "MorvaneToolForWBF/core/KeyAnswers.h"
#include "common/Dev/device.h"

namespace core {

namespace {

// After the key asked for the same touch again, the next call waits this long first.
constexpr auto kRetryPause = std::chrono::milliseconds(50);

enum class Lift { Seen, NotSeen, Ended };

// Asks the sensor until the finger is gone, `running` clears or `deadline` passes; a
// failing status call goes to the sink, which may end the enrolment.
Lift AwaitLift(CFPDev& session, const std::atomic<bool>& running, EnrolClock::time_point deadline,
               CryptoEnrolSink& sink, std::uint32_t& failure) {
  while (running) {
    if (EnrolClock::now() >= deadline) return Lift::NotSeen;
    const auto callStart = EnrolClock::now();
    const std::uint32_t status = session.FP_GetStatus();
    if (status == 0) return Lift::Seen;
    if (status == FPDEV_FINGER_ON_SENSOR) continue;  // the call itself waited briefly
    if (!sink.GoOnAfter(status)) {
      failure = status;
      return Lift::Ended;
    }
    PauseAfterQuickFailure(callStart);
  }
  return Lift::NotSeen;
}

}  // namespace

CryptoEnrolResult RunCryptoEnrolment(CFPDev& session, const FP_RECORD& record,
                                     std::uint32_t enrollCount, const std::atomic<bool>& running,
                                     std::chrono::milliseconds touchTimeout,
                                     EnrolClock::time_point firstAttemptStart,
                                     CryptoEnrolSink& sink) {
  auto attemptStart = firstAttemptStart;
  std::uint32_t samples = 0;
  CryptoEnrolResult result;
  while (running) {
    FP_RECORD attempt = record;
    const auto callStart = EnrolClock::now();
    const std::uint32_t rc = session.FP_Register(attempt);
    if (EnrolClock::now() - attemptStart >= touchTimeout) {
      // The stop's own result says whether the key still waits for touches.
      return {CryptoEnrolEnd::TimedOut, session.FP_StopRegister(record.uId)};
    }
    const KeyAnswer answer = SortKeyAnswer(rc);
    if (answer == KeyAnswer::AskAgain) {
      std::this_thread::sleep_for(kRetryPause);
      continue;
    }
    if (answer == KeyAnswer::NoFingerYet) {
      PauseAfterQuickFailure(callStart);
      continue;
    }
    if (answer != KeyAnswer::Done) {
      if (!sink.GoOnAfter(rc)) {
        result = {CryptoEnrolEnd::Failed, rc};
        break;
      }
      // A key that is gone answers at once: not asked again back to back.
      PauseAfterQuickFailure(callStart);
      continue;
    }
    ++samples;
    attemptStart = EnrolClock::now();
    sink.TouchAccepted(samples, enrollCount);
    if (samples == enrollCount) {
      // Every touch counted, yet a key that restarted in between lost the touches it
      // had taken and still waits for more: that is no success.
      if (KeyHoldsRecord(session, record.uId)) return {CryptoEnrolEnd::Enrolled, 0};
      result = {CryptoEnrolEnd::Incomplete, 0};
      break;
    }
    // Until the finger leaves the sensor, within this touch's time limit: the next
    // register call then sees the limit passed.
    std::uint32_t failure = 0;
    const Lift lift = AwaitLift(session, running, attemptStart + touchTimeout, sink, failure);
    if (lift == Lift::Seen) sink.FingerLifted();
    if (lift == Lift::Ended) {
      result = {CryptoEnrolEnd::Failed, failure};
      break;
    }
  }
  // Stopped from this thread, which holds the session, rather than from the one that
  // cancelled.
  session.FP_StopRegister(record.uId);
  return result;
}

}  // namespace core
