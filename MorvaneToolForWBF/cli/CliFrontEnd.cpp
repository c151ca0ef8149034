#include "MorvaneToolForWBF/cli/CliFrontEnd.h"

#include <cstring>

#include "MorvaneToolForWBF/cli/Terminal.h"
#include "MorvaneToolForWBF/texts/CliTexts.h"
#include "MorvaneToolForWBF/texts/Texts.h"

namespace cli {

bool CliFrontEnd::Connect() {
  exitCode_ = EnsureConnected(session_);
  return exitCode_ == kExitDone;
}

bool CliFrontEnd::Authenticate() {
  exitCode_ = ::cli::Authenticate(session_, options_);
  return exitCode_ == kExitDone;
}

bool CliFrontEnd::KeyPairPresent() {
  return Connect() && core::HasKeyPair(session_);
}

bool CliFrontEnd::ConfirmReplacement(const wchar_t* question) {
  exitCode_ = kExitRefused;
  if (options_.yes) {
    exitCode_ = kExitDone;
  } else if (!StdinIsTerminal() || options_.pinStdin) {
    PrintError(question);
    PrintError(std::wstring(L"morvane: ") + texts::cli::YesNeededOffTerminal());
  } else if (AskYesNo(question)) {
    exitCode_ = kExitDone;
  }
  return exitCode_ == kExitDone;
}

secrets::SecretWString CliFrontEnd::ReadMnemonic() {
  // Without --pin-stdin the words come from a prompt on a terminal, or a line of a pipe.
  const SecretInput wordsInput(options_.pinStdin || !StdinIsTerminal());
  std::optional<secrets::SecretWString> read = wordsInput.Read(texts::cli::MnemonicPrompt());
  return read ? std::move(*read) : secrets::SecretWString();
}

const core::FingerprintRecords& CliFrontEnd::LastRead() {
  static const core::FingerprintRecords none;
  return records_ != nullptr ? *records_ : none;
}

bool CliFrontEnd::ReadyForProof(std::uint32_t attribute) {
  if (attribute != FP_ATTR_CRYPTO) return true;
  const NameCheck check = core::CheckFingerprintName(enrolName_, LastRead(), checkedName_);
  if (check == NameCheck::Accepted) return true;
  PrintError(texts::NameCheckRefusal(check));
  exitCode_ = kExitRefused;
  return false;
}

bool CliFrontEnd::ChooseName(char* nameOut) {
  std::memcpy(nameOut, checkedName_, sizeof(checkedName_));
  return true;
}

bool CliFrontEnd::FindRecord(int id, FP_RECORD& record) {
  const FP_RECORD* found =
      records_ != nullptr && id >= 0 ? records_->Find(static_cast<std::uint32_t>(id)) : nullptr;
  if (found == nullptr) return false;
  record = *found;
  return true;
}

}  // namespace cli
