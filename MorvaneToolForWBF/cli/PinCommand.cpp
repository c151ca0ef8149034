// `morvane pin change`: the window's local checks, then the key decides.
#include "MorvaneToolForWBF/cli/CliOutput.h"
#include "MorvaneToolForWBF/cli/Commands.h"
#include "MorvaneToolForWBF/cli/Terminal.h"
#include "MorvaneToolForWBF/core/MnemonicRules.h"
#include "MorvaneToolForWBF/core/PinRules.h"
#include "MorvaneToolForWBF/core/Texts.h"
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
  if (const wchar_t* refusal = core::CheckNewPin(*oldPin, *newPin, *confirm)) {
    PrintError(refusal);
    return kExitRefused;
  }
  if (const int rc = EnsureConnected(session); rc != kExitDone) return rc;
  ULONG retries = 0;
  const ULONG rc = session.ChangePIN(*oldPin, *newPin, retries);
  session.Disconnect();
  if (rc != 0) {
    PrintError(core::PinChangeFailureText(rc, retries));
    return kExitRefused;
  }
  PrintError(texts::PinUpdated());
  return kExitDone;
}

}  // namespace cli
