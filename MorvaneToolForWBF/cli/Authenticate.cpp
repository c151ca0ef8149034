// Authentication before a sensitive action, with the authentication window's checks
// and texts: a PIN of 6 to 16 characters verified by the key, or a bound fingerprint.
#include <chrono>

#include "MorvaneToolForWBF/cli/CliOutput.h"
#include "MorvaneToolForWBF/cli/Commands.h"
#include "MorvaneToolForWBF/cli/Interrupt.h"
#include "MorvaneToolForWBF/cli/Terminal.h"
#include "MorvaneToolForWBF/core/Authentication.h"
#include "MorvaneToolForWBF/core/ProveOwner.h"
#include "MorvaneToolForWBF/texts/CliTexts.h"
#include "MorvaneToolForWBF/texts/Texts.h"
#include "common/Dev/DevErrorText.h"
#include "common/Dev/device.h"

namespace cli {

namespace {

int AuthenticateWithPin(CFPDev& session, const Options& options) {
  const SecretInput input(options.pinStdin);
  if (!input.Available()) {
    PrintError(std::wstring(L"morvane: ") + texts::cli::PinNeedsTerminal());
    return kExitUsage;
  }
  const std::optional<secrets::SecretWString> pin =
      input.Read(std::wstring(texts::logon::Prompt()) + L" ");
  if (!pin) return kExitRefused;
  const core::PinProof proof = core::AttemptPin(session, pin->view());
  switch (proof.end) {
    case core::PinProofEnd::Proven:
      return kExitDone;
    case core::PinProofEnd::BadLength:
      PrintError(texts::logon::PinLength());
      break;
    default:
      PrintError(core::PinVerifyFailureText(proof.code, proof.triesLeft));
      break;
  }
  return kExitRefused;
}

int AuthenticateWithFinger(CFPDev& session, const Options& options) {
  std::atomic<bool> running{true};
  const CancelAction cancel([&running] { running = false; });
  PrintError(texts::logon::PlaceFinger());
  // The key waits for a touch before it answers "no finger yet", so the loop's default
  // sink asks again until the deadline; any other answer ends it.
  core::FingerMatchSink sink;
  const core::FingerProof proof = core::RunFingerMatch(
      session, running,
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds), sink);
  switch (proof.end) {
    case core::FingerProofEnd::Proven:
      return kExitDone;
    case core::FingerProofEnd::Cancelled:
      break;
    case core::FingerProofEnd::NoTouch:
      PrintError(texts::TimedOut());
      break;
    default: {
      const wchar_t* refusal = core::MatchRefusalText(
          proof.code, [&session] { return core::ScanBoundFingerprints(session); });
      PrintError(refusal != nullptr ? std::wstring(refusal) : GetDevErrorText(proof.code));
      break;
    }
  }
  return kExitRefused;
}

}  // namespace

int Authenticate(CFPDev& session, const Options& options) {
  if (const int rc = EnsureConnected(session); rc != kExitDone) return rc;
  return options.finger ? AuthenticateWithFinger(session, options)
                        : AuthenticateWithPin(session, options);
}

}  // namespace cli
