// `morvane pin change`: the window's local checks, then the key decides.
#include "MorvaneToolForWBF/cli/CliFrontEnd.h"
#include "MorvaneToolForWBF/cli/Terminal.h"
#include "MorvaneToolForWBF/core/MnemonicRules.h"
#include "MorvaneToolForWBF/core/PinChange.h"
#include "common/Dev/device.h"

namespace cli {

int RunPinChange(CFPDev& session, const Options& options) {
  const SecretInput input(options.pinStdin);
  if (!input.Available()) {
    PrintError(L"morvane: the PINs need a terminal, or --pin-stdin");
    return kExitUsage;
  }
  std::optional<std::wstring> oldPin = input.Read(L"Old PIN: ");
  std::optional<std::wstring> newPin = oldPin ? input.Read(L"New PIN: ") : std::nullopt;
  std::optional<std::wstring> confirm = newPin ? input.Read(L"New PIN again: ") : std::nullopt;
  struct Wiper {
    std::optional<std::wstring>* texts[3];
    ~Wiper() {
      for (auto* t : texts)
        if (*t) core::WipeText(**t);
    }
  } wiper{{&oldPin, &newPin, &confirm}};
  if (!confirm) {
    PrintError(L"morvane: three PINs are needed: old, new, new again");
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

}  // namespace cli
