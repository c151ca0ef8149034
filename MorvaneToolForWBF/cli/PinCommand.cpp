// `morvane pin change`: the window's local checks, then the key decides.
// `morvane pin unblock`: the administrator PIN sets a new user PIN with a full counter.
#include "MorvaneToolForWBF/cli/CliFrontEnd.h"
#include "MorvaneToolForWBF/cli/Terminal.h"
#include "MorvaneToolForWBF/core/MnemonicRules.h"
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
  std::optional<std::wstring> oldPin = input.Read(texts::cli::OldPinPrompt());
  std::optional<std::wstring> newPin =
      oldPin ? input.Read(texts::cli::NewPinPrompt()) : std::nullopt;
  std::optional<std::wstring> confirm =
      newPin ? input.Read(texts::cli::NewPinAgainPrompt()) : std::nullopt;
  struct Wiper {
    std::optional<std::wstring>* texts[3];
    ~Wiper() {
      for (auto* t : texts)
        if (*t) core::WipeText(**t);
    }
  } wiper{{&oldPin, &newPin, &confirm}};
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
  std::optional<std::wstring> adminPin = input.Read(L"Administrator PIN: ");
  std::optional<std::wstring> newPin = adminPin ? input.Read(L"New PIN: ") : std::nullopt;
  std::optional<std::wstring> confirm = newPin ? input.Read(L"New PIN again: ") : std::nullopt;
  struct Wiper {
    std::optional<std::wstring>* texts[3];
    ~Wiper() {
      for (auto* t : texts)
        if (*t) core::WipeText(**t);
    }
  } wiper{{&adminPin, &newPin, &confirm}};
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
