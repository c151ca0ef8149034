// The command line's side of the core's tasks: connection and authentication as the
// options ask, questions on the terminal (or --yes), typed words, and the list the
// command read. A refusal keeps the exit code the failed step chose.
#pragma once

#include <string>
#include "MorvaneToolForWBF/cli/CliOutput.h"
#include "MorvaneToolForWBF/cli/Commands.h"

#include "MorvaneToolForWBF/core/EnrolSetup.h"
#include "MorvaneToolForWBF/core/FingerprintChanges.h"
#include "MorvaneToolForWBF/core/FingerprintRecords.h"
#include "MorvaneToolForWBF/core/KeyPairTasks.h"

namespace cli {

class CliFrontEnd : public core::KeyPairFrontEnd,
                    public core::FingerprintFrontEnd,
                    public core::EnrolFrontEnd {
 public:
  CliFrontEnd(CFPDev& session, const Options& options) : session_(session), options_(options) {}

  bool Connect() override;
  bool Authenticate() override;

  bool KeyPairPresent() override;
  bool ConfirmReplacement(const wchar_t* question) override;
  secrets::SecretWString ReadMnemonic() override;

  /// Records are looked up in `list`, which the command read and keeps alive.
  void UseRecords(const core::FingerprintRecords& list) { records_ = &list; }
  bool FindRecord(int id, FP_RECORD& record) override;

  /// The name an encryption enrolment takes, from the command's argument. It is checked
  /// against the records in use before the proof, so that a refused name costs no try.
  void UseEnrolName(std::wstring name) { enrolName_ = std::move(name); }
  /// The records in use (an empty list before UseRecords).
  const core::FingerprintRecords& LastRead() override;
  bool ReadyForProof(std::uint32_t attribute) override;
  bool ChooseName(char* nameOut) override;

  /// The exit code of the last connection, authentication or question.
  int ExitCode() const { return exitCode_; }

 private:
  CFPDev& session_;
  const Options& options_;
  const core::FingerprintRecords* records_ = nullptr;
  int exitCode_ = kExitDone;
  std::wstring enrolName_;
  char checkedName_[32] = {};
};

}  // namespace cli
