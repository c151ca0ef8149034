// `morvane fingers`: the encryption fingerprints stored in the key. Enrolment registers
// touch by touch like the window's worker, on this thread; Ctrl+C ends it and stops the
// key's enrolment before the session is released.
#include <atomic>
#include <chrono>
#include <thread>

#include "MorvaneToolForWBF/cli/CliFrontEnd.h"
#include "MorvaneToolForWBF/cli/CliJson.h"
#include "MorvaneToolForWBF/cli/Interrupt.h"
#include "MorvaneToolForWBF/core/CryptoEnrolLoop.h"
#include "MorvaneToolForWBF/core/EnrolSetup.h"
#include "MorvaneToolForWBF/core/FingerprintChanges.h"
#include "MorvaneToolForWBF/core/FingerprintRecords.h"
#include "MorvaneToolForWBF/core/KeyAnswers.h"
#include "MorvaneToolForWBF/texts/CliTexts.h"
#include "MorvaneToolForWBF/texts/Texts.h"
#include "MorvaneToolForWBF/wbf/SensorControl.h"
#include "common/Dev/DevErrorText.h"
#include "common/Dev/device.h"
#include "platform/base/Utf8.h"

namespace cli {

namespace {

// Connects if needed, then fills the list. Any failure has been printed by the time this returns,
// so callers only pass the code on. On success the session is still connected, and the caller
// releases it.
int ReadList(CFPDev& session, core::FingerprintRecords& list) {
  if (const int rc = EnsureConnected(session); rc != kExitDone) return rc;
  const ULONG rc = core::ReadFingerprintRecords(session, list);
  if (rc == SAR_OK) return kExitDone;
  PrintError(GetDevErrorText(rc));
  return kExitRefused;
}

// The identifier argument: a whole number 0 to 9, else the window's invalid-FID text.
bool ParseId(const Options& options, ULONG& id) {
  if (options.args.size() != 1) return false;
  const std::string& text = options.args[0];
  // Exactly one digit is taken, so an empty argument, "10" and "07" are all refused, and "7" gives
  // 7 by its distance from '0'.
  if (text.size() != 1 || text[0] < '0' || text[0] > '9') return false;
  id = static_cast<ULONG>(text[0] - '0');
  return true;
}

// Prints the touches on the error stream. A poor image or a finger left on the sensor is
// said once and the touch asked for again; any other refusal (a key pulled out) ends
// the enrolment, since nobody at a terminal waits out a touch that cannot come.
class TerminalEnrolSink : public core::CryptoEnrolSink {
 public:
  void TouchAccepted(std::uint32_t samples, std::uint32_t enrollCount) override {
    // An accepted touch starts afresh, so the same refusal on a later touch is printed again.
    lastRefusal_ = 0;
    PrintError(texts::Format(texts::cli::TouchProgress(), static_cast<int>(samples),
                             static_cast<int>(enrollCount)));
  }
  bool GoOnAfter(std::uint32_t rc) override {
    const bool retry = core::SortKeyAnswer(rc) == core::KeyAnswer::PoorTouch;
    // Two equal poor-touch answers in a row print one line, while a different one prints its own.
    // An answer that ends the enrolment is printed even when it repeats the last.
    if (!retry || rc != lastRefusal_) PrintError(GetDevErrorText(rc));
    lastRefusal_ = rc;
    return retry;
  }

 private:
  std::uint32_t lastRefusal_ = 0;
};

int RegisterTouches(CFPDev& session, const FP_RECORD& record, ULONG enrollCount,
                    const Options& options) {
  // Atomic because the cancel action clears it on the signal-watching thread while the enrolment
  // reads it here. It is declared before the guard so that it outlives it: the guard's destructor
  // waits for a running action, so none can touch the flag after it is gone.
  std::atomic<bool> running{true};
  const CancelAction cancel([&running] { running = false; });
  PrintError(texts::PressFinger(false));
  TerminalEnrolSink sink;
  const core::CryptoEnrolResult outcome = core::RunCryptoEnrolment(
      session, record, enrollCount, running, std::chrono::seconds(options.timeoutSeconds),
      std::chrono::steady_clock::now(), sink);
  if (outcome.end == core::CryptoEnrolEnd::Enrolled) return kExitDone;
  // A cancel says nothing, and a refusal was said by the sink.
  if (const wchar_t* text = core::CryptoEnrolEndText(outcome)) PrintError(text);
  // A cancelled enrolment ends here too, so Ctrl+C gives the same exit code as a refusal by the
  // key.
  return kExitRefused;
}

int Enrol(CFPDev& session, const Options& options) {
  if (options.args.size() != 1) {
    PrintError(std::wstring(L"morvane: ") + texts::cli::EnrolTakesOneName());
    return kExitUsage;
  }
  core::FingerprintRecords list;
  if (const int rc = ReadList(session, list); rc != kExitDone) return rc;
  CliFrontEnd frontEnd(session, options);
  frontEnd.UseRecords(list);
  frontEnd.UseEnrolName(platform::Utf8ToWide(options.args[0]));
  // The records and the name are handed to the front end beforehand, because the setup asks it for
  // what it needs. The result carries the record to enrol and the number of touches.
  const core::EnrolSetup setup = core::PrepareEnrolment(session, FP_ATTR_CRYPTO, frontEnd);
  // A lack of room is the one end that brings its own text to print. For the others that stop the
  // enrolment, the front end holds the exit code.
  if (setup.end == core::EnrolSetupEnd::NoRoom) {
    PrintError(setup.refusal);
    return kExitRefused;
  }
  if (setup.end != core::EnrolSetupEnd::Ready) return frontEnd.ExitCode();
  const FP_RECORD& record = setup.record;
  const int rc = RegisterTouches(session, record, setup.enrollCount, options);
  // Released on success and failure alike, before anything is printed. The record belongs to the
  // setup result, so its identifier can still be read afterwards.
  session.Disconnect();
  if (rc == kExitDone && options.json) {
    PrintJsonLine("{\"id\":" + std::to_string(record.uId) + "}");
  } else if (rc == kExitDone) {
    PrintOut(std::to_wstring(record.uId));
  }
  return rc;
}

int ChangeOne(CFPDev& session, const std::string& action, const Options& options) {
  ULONG id = 0;
  if (!ParseId(options, id)) {
    PrintError(texts::InvalidFid());
    // The text is the same but the code differs: `delete 12` has one argument with a bad value and
    // exits with 1, while `delete` alone is a usage error and exits with 2.
    return options.args.size() == 1 ? kExitRefused : kExitUsage;
  }
  core::FingerprintRecords list;
  if (const int rc = ReadList(session, list); rc != kExitDone) return rc;
  CliFrontEnd frontEnd(session, options);
  frontEnd.UseRecords(list);
  // The caller lets through just bind, unbind and delete, so whatever is neither delete nor bind
  // here is an unbind.
  const core::FingerprintChangeResult result =
      action == "delete"
          ? core::DeleteFingerprint(session, frontEnd, static_cast<int>(id),
                                    DeleteSensorFingerprint)
          : core::ChangeFingerprintBinding(
                session, frontEnd, static_cast<int>(id),
                action == "bind" ? core::BindChange::Bind : core::BindChange::Unbind);
  session.Disconnect();
  // A change that turned out to be unnecessary counts as success. Only the two refusals fall out
  // of the switch to have their text printed.
  switch (result.end) {
    case core::FingerprintChangeEnd::Changed:
    case core::FingerprintChangeEnd::Unchanged:
      return kExitDone;
    case core::FingerprintChangeEnd::Busy:
    case core::FingerprintChangeEnd::NotStarted:
      return frontEnd.ExitCode();
    case core::FingerprintChangeEnd::RefusedHere:
    case core::FingerprintChangeEnd::KeyRefused:
      break;
  }
  PrintError(result.text);
  return kExitRefused;
}

}  // namespace

int ListRecords(CFPDev& session, const Options& options, bool loginOnly) {
  core::FingerprintRecords list;
  if (const int rc = ReadList(session, list); rc != kExitDone) return rc;
  // The records are already in the list, so the key can be let go before the output is written.
  session.Disconnect();
  if (options.json) {
    PrintJsonLine("{\"records\":" + RecordsJson(list, loginOnly) + "}");
  } else {
    PrintRecords(list, loginOnly);
  }
  return kExitDone;
}

// Actions are matched exactly, and an unknown or empty one is answered as a usage error before the
// key is contacted.
int RunFingers(CFPDev& session, const std::string& action, const Options& options) {
  if (action == "list") return ListRecords(session, options, false);
  if (action == "enrol") return Enrol(session, options);
  if (action == "bind" || action == "unbind" || action == "delete")
    return ChangeOne(session, action, options);
  PrintError(L"morvane: " + texts::Format(texts::cli::NeedsAction(), L"fingers",
                                          L"list, enrol, bind, unbind, delete"));
  return kExitUsage;
}

}  // namespace cli
