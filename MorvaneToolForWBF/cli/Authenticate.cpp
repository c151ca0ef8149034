// Authentication before a sensitive action, with the authentication window's checks
// and texts: a PIN of 6 to 16 characters verified by the key, or a bound fingerprint.
#include <chrono>
#include <thread>

#include "MorvaneToolForWBF/cli/CliOutput.h"
#include "MorvaneToolForWBF/cli/Commands.h"
#include "MorvaneToolForWBF/cli/Interrupt.h"
#include "MorvaneToolForWBF/cli/Terminal.h"
#include "MorvaneToolForWBF/core/Authentication.h"
#include "MorvaneToolForWBF/core/MnemonicRules.h"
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
  std::optional<std::wstring> pin = input.Read(std::wstring(texts::logon::Prompt()) + L" ");
  if (!pin) return kExitRefused;
  if (!core::IsPinLengthAccepted(pin->size())) {
    core::WipeText(*pin);
    PrintError(texts::logon::PinLength());
    return kExitRefused;
  }
  ULONG triesLeft = 0;
  const ULONG rc = session.VerifyPIN(*pin, triesLeft);
  core::WipeText(*pin);
  if (rc == SAR_OK) return kExitDone;
  PrintError(core::PinVerifyFailureText(rc, triesLeft));
  return kExitRefused;
}

int AuthenticateWithFinger(CFPDev& session, const Options& options) {
  std::atomic<bool> running{true};
  const CancelAction cancel([&running] { running = false; });
  PrintError(texts::logon::PlaceFinger());
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  while (running) {
    ULONG matchedId = 0;
    const ULONG rc = session.FP_Match(matchedId);
    if (rc == SAR_OK) return kExitDone;
    if (rc == FP_ERR_WAIT_FINGER || rc == FP_ERR_NO_FINGER) {
      if (std::chrono::steady_clock::now() >= deadline) {
        PrintError(texts::TimedOut());
        return kExitRefused;
      }
      continue;  // the key waited for a touch before answering
    }
    const wchar_t* refusal =
        core::MatchRefusalText(rc, [&session] { return core::ScanBoundFingerprints(session); });
    PrintError(refusal != nullptr ? std::wstring(refusal) : GetDevErrorText(rc));
    return kExitRefused;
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
