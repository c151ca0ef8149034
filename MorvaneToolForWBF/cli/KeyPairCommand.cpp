// `morvane keypair generate | recover`: both destroy an earlier key pair, so a present
// one needs a yes on the terminal or --yes. The generated words go to standard output
// once and are wiped; recovered words are read without echo.

#include "MorvaneToolForWBF/cli/CliFrontEnd.h"
#include "MorvaneToolForWBF/cli/CliJson.h"
#include "MorvaneToolForWBF/core/KeyPairTasks.h"
#include "MorvaneToolForWBF/texts/CliTexts.h"
#include "common/Dev/device.h"
#include "common/Secrets/SecretString.h"
#include "platform/base/Utf8.h"

namespace cli {

int RunKeyPair(CFPDev& session, const std::string& action, const Options& options) {
  if (action != "generate" && action != "recover") {
    PrintError(L"morvane: " +
               texts::Format(texts::cli::NeedsAction(), L"keypair", L"generate, recover"));
    return kExitUsage;
  }
  if (const int rc = EnsureConnected(session); rc != kExitDone) return rc;
  CliFrontEnd frontEnd(session, options);
  const core::KeyPairResult result = action == "generate" ? core::GenerateKeyPair(session, frontEnd)
                                                          : core::RecoverKeyPair(session, frontEnd);
  session.Disconnect();
  switch (result.end) {
    case core::KeyPairEnd::Declined:
    case core::KeyPairEnd::Busy:
    case core::KeyPairEnd::NotStarted:
      return frontEnd.ExitCode();
    case core::KeyPairEnd::WordsRefused:
    case core::KeyPairEnd::KeyRefused:
    case core::KeyPairEnd::NoPublicKey:
      PrintError(result.text);
      return kExitRefused;
    case core::KeyPairEnd::Done:
      break;
  }
  if (!result.mnemonic.empty() && options.json) {
    secrets::SecretString words;
    platform::WideToUtf8(result.mnemonic, words);
    secrets::SecretString line(std::string_view("{\"mnemonic\":"));
    AppendJsonString(words, line);
    line += '}';
    PrintJsonLine(line);
  } else if (!result.mnemonic.empty()) {
    PrintSecretOut(result.mnemonic);
  }
  if (!result.text.empty()) PrintError(result.text);
  return kExitDone;
}

}  // namespace cli
