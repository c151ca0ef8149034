// `morvane pin change`: the window's local checks, then the key decides.
// `morvane pin unblock`: the administrator PIN sets a new user PIN with a full counter.
#include "MorvaneToolForWBF/cli/CliFrontEnd.h"
#include "MorvaneToolForWBF/cli/Terminal.h"
#include "MorvaneToolForWBF/core/PinChange.h"
#include "MorvaneToolForWBF/core/PinUnblock.h"
#include "MorvaneToolForWBF/texts/CliTexts.h"
#include "common/Dev/device.h"

namespace cli {

int RunPinChange(CFPDev& session, const Options& options) {
  const SecretInput input(options.pinStdin);
  if (!input.Available()) {
    PrintError(std::wstring(L"morvane: ") + texts::cli::PinNeedsTerminal());
    return kExitUsage;
  }
  std::optional<secrets::SecretWString> oldPin = input.Read(texts::cli::OldPinPrompt());
  std::optional<secrets::SecretWString> newPin =
      oldPin ? input.Read(texts::cli::NewPinPrompt()) : std::nullopt;
  std::optional<secrets::SecretWString> confirm =
      newPin ? input.Read(texts::cli::NewPinAgainPrompt()) : std::nullopt;
  if (!confirm) {
    PrintError(std::wstring(L"morvane: ") + texts::cli::ThreePinsNeeded());
    return kExitUsage;
  }
  CliFrontEnd frontEnd(session, options);
  const core::PinChangeResult result =
      core::ChangePin(session, frontEnd, *oldPin, *newPin, *confirm);
  if (result.end == core::PinChangeEnd::NotStarted) return frontEnd.ExitCode();
  session.Disconnect();
  PrintError(result.text);
  return result.end == core::PinChangeEnd::Changed ? kExitDone : kExitRefused;
}

int RunPinUnblock(CFPDev& session, const Options& options) {
  const SecretInput input(options.pinStdin);
  if (!input.Available()) {
    PrintError(L"morvane: the PINs need a terminal, or --pin-stdin");
    return kExitUsage;
  }
  std::optional<secrets::SecretWString> adminPin = input.Read(L"Administrator PIN: ");
  std::optional<secrets::SecretWString> newPin = adminPin ? input.Read(L"New PIN: ") : std::nullopt;
  std::optional<secrets::SecretWString> confirm =
      newPin ? input.Read(L"New PIN again: ") : std::nullopt;
  if (!confirm) {
    PrintError(L"morvane: three PINs are needed: administrator, new, new again");
    return kExitUsage;
  }
  CliFrontEnd frontEnd(session, options);
  const core::PinChangeResult result =
      core::UnblockPin(session, frontEnd, *adminPin, *newPin, *confirm);
  if (result.end == core::PinChangeEnd::NotStarted) return frontEnd.ExitCode();
  PrintError(result.text);
  return result.end == core::PinChangeEnd::Changed ? kExitDone : kExitRefused;
}

}  // namespace cli
