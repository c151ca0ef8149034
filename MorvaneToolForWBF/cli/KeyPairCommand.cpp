// `morvane keypair generate | recover`: both destroy an earlier key pair, so a present
// one needs a yes on the terminal or --yes. The generated words go to standard output
// once and are wiped; recovered words are read without echo.
#include "MorvaneToolForWBF/cli/CliOutput.h"
#include "MorvaneToolForWBF/cli/Commands.h"
#include "MorvaneToolForWBF/cli/Terminal.h"
#include "MorvaneToolForWBF/core/MnemonicRules.h"
#include "MorvaneToolForWBF/core/Texts.h"
#include "common/Dev/DevErrorText.h"
#include "common/Dev/device.h"

namespace cli {

namespace {

constexpr ULONG kNoKeyPair = 0x0A00001B;  // SAR_KEYNOTFOUNTERR

ECCPUBLICKEYBLOB FreshBlob() {
  ECCPUBLICKEYBLOB blob{};
  blob.BitLen = 256;
  return blob;
}

// The page's question when a key pair exists: kExitDone to go on.
int ConfirmReplacement(CFPDev& session, bool generate, const Options& options) {
  ECCPUBLICKEYBLOB blob{};
  if (session.ExportPublicKey(blob) == kNoKeyPair || options.yes) return kExitDone;
  const wchar_t* question = generate ? texts::QuestionRegenerate() : texts::QuestionRecover();
  if (!StdinIsTerminal() || options.pinStdin) {
    PrintError(question);
    PrintError(L"morvane: not on a terminal; give --yes to replace the key pair");
    return kExitRefused;
  }
  return AskYesNo(question) ? kExitDone : kExitRefused;
}

int Generate(CFPDev& session, const Options& options) {
  if (const int rc = Authenticate(session, options); rc != kExitDone) return rc;
  ECCPUBLICKEYBLOB blob = FreshBlob();
  std::wstring mnemonic;
  const ULONG rc = session.Mnemonic_GenECCKeyPair(mnemonic, blob);
  if (rc != SAR_OK) {
    PrintError(texts::Format(texts::GenerateFailed(), GetDevErrorText(rc)));
    return kExitRefused;
  }
  ECCPUBLICKEYBLOB exported{};
  if (session.ExportPublicKey(exported) == kNoKeyPair) {
    core::WipeText(mnemonic);
    PrintError(texts::Format(texts::NoPublicKey(), GetDevErrorText(kNoKeyPair)));
    return kExitRefused;
  }
  PrintOut(mnemonic);
  core::WipeText(mnemonic);
  return kExitDone;
}

int Recover(CFPDev& session, const Options& options) {
  // Without --pin-stdin the words come from a prompt on a terminal, or a line of a pipe.
  const SecretInput wordsInput(options.pinStdin || !StdinIsTerminal());
  std::optional<std::wstring> read = wordsInput.Read(L"Mnemonic words: ");
  std::wstring words = core::TrimTrailingReturns(read ? *read : L"");
  if (read) core::WipeText(*read);
  if (const wchar_t* refusal = core::CheckMnemonic(words)) {
    core::WipeText(words);
    PrintError(refusal);
    return kExitRefused;
  }
  int result = Authenticate(session, options);
  if (result == kExitDone) {
    ECCPUBLICKEYBLOB blob = FreshBlob();
    const ULONG rc = session.Mnemonic_RecoverECCKeyPair(words, blob);
    if (rc != SAR_OK) {
      PrintError(texts::Format(texts::RecoverFailed(), GetDevErrorText(rc)));
      result = kExitRefused;
    } else {
      PrintError(texts::RecoverSucceeded());
    }
  }
  core::WipeText(words);
  return result;
}

}  // namespace

int RunKeyPair(CFPDev& session, const std::string& action, const Options& options) {
  if (action != "generate" && action != "recover") {
    PrintError(L"morvane: keypair needs generate or recover");
    return kExitUsage;
  }
  if (const int rc = EnsureConnected(session); rc != kExitDone) return rc;
  const bool generate = action == "generate";
  int rc = ConfirmReplacement(session, generate, options);
  if (rc == kExitDone) rc = generate ? Generate(session, options) : Recover(session, options);
  session.Disconnect();
  return rc;
}

}  // namespace cli
