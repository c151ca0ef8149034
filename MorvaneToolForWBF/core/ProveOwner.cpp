/*
 * Lets the owner prove themselves by a single PIN attempt or by repeated finger matches, sorting
 * the key's codes into a few ends through SortKeyAnswer. The PIN attempt connects the session if
 * needed and leaves it connected once the key has answered. The finger loop never connects by
 * itself, so its caller or sink must see to that.
 */
#include "MorvaneToolForWBF/core/ProveOwner.h"

#include <thread>

#include "MorvaneToolForWBF/core/EnrolSteps.h"
#include "MorvaneToolForWBF/core/PinRules.h"
#include "common/Dev/device.h"
#include "common/Secrets/SecretString.h"
#include "platform/base/Utf8.h"

namespace core {

namespace {

// After a match call that answered quicker than kQuickAnswer (it did not wait for a
// finger), the next call waits this long first.
constexpr auto kQuickAnswerPause = std::chrono::milliseconds(50);

// Reached only when the sink declines to go on. With no finger yet, nothing failed at the key, so
// the end counts as cancelled.
FingerProofEnd EndAfter(KeyAnswer answer) {
  switch (answer) {
    case KeyAnswer::WrongProof:
      return FingerProofEnd::NotMatched;
    case KeyAnswer::NotBound:
      return FingerProofEnd::NotBound;
    case KeyAnswer::Locked:
      return FingerProofEnd::Locked;
    case KeyAnswer::NoFingerYet:
      return FingerProofEnd::Cancelled;
    default:
      return FingerProofEnd::DeviceError;
  }
}

}  // namespace

PinProof AttemptPin(CFPDev& session, std::string_view pin) {
  // The length rule counts characters, not bytes, so the PIN is widened before it is checked: six
  // accented letters are 12 bytes in UTF-8 but 6 characters.
  secrets::SecretWString wide;
  platform::Utf8ToWide(pin, wide);
  return AttemptPin(session, wide.view());
}

PinProof AttemptPin(CFPDev& session, std::wstring_view pin) {
  // Comes before the connection, so a PIN of the wrong length costs none of the key's tries.
  if (!IsPinLengthAccepted(pin.size())) return {PinProofEnd::BadLength};
  if (!session.IsConnected()) {
    const std::uint32_t rc = session.Connect();
    if (rc != SAR_OK) {
      // Clears up after the failed connect; `rc` was saved first and still tells the reason.
      session.Disconnect();
      return {PinProofEnd::ConnectFailed, rc};
    }
  }
  ULONG triesLeft = 0;
  const std::uint32_t rc = session.VerifyPIN(pin, triesLeft);
  switch (SortKeyAnswer(rc)) {
    case KeyAnswer::Done:
      return {PinProofEnd::Proven};
    case KeyAnswer::WrongProof:
      // A wrong finger shares the code; only the PIN's counts here.
      if (rc == SAR_PIN_INCORRECT) return {PinProofEnd::WrongPin, rc, triesLeft};
      break;
    case KeyAnswer::Locked:
      return {PinProofEnd::Locked, rc};
    default:
      break;
  }
  return {PinProofEnd::DeviceError, rc, triesLeft};
}

bool FingerMatchSink::Pause(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
  return true;
}

FingerProof RunFingerMatch(CFPDev& session, const std::atomic<bool>& running,
                           std::chrono::steady_clock::time_point deadline, FingerMatchSink& sink) {
  while (running) {
    if (!sink.BeforeMatch()) return {FingerProofEnd::Cancelled};
    ULONG matchedId = 0;
    const auto started = std::chrono::steady_clock::now();
    const std::uint32_t rc = session.FP_Match(matchedId);
    const KeyAnswer answer = SortKeyAnswer(rc);
    if (answer == KeyAnswer::Done) return {FingerProofEnd::Proven, rc};
    // The deadline is looked at only after an answer without a finger, so at least one match call
    // is made even if it has already passed, and a wrong finger that comes late still goes to the
    // sink.
    if (answer == KeyAnswer::NoFingerYet && std::chrono::steady_clock::now() >= deadline)
      return {FingerProofEnd::NoTouch, rc};
    if (!sink.GoOnAfter(answer, rc)) return {EndAfter(answer), rc};
    // The time since `started` includes what the sink spent on the answer, so a slow sink makes
    // the extra pause unnecessary.
    if (std::chrono::steady_clock::now() - started < kQuickAnswer) sink.Pause(kQuickAnswerPause);
  }
  return {FingerProofEnd::Cancelled};
}

}  // namespace core
