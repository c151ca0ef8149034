// The command line's side of the core's tasks: connection and authentication as the
// options ask, questions on the terminal (or --yes), typed words, and the list the
// command read. A refusal keeps the exit code the failed step chose.
#pragma once

#include "MorvaneToolForWBF/cli/CliOutput.h"
#include "MorvaneToolForWBF/cli/Commands.h"
#include "MorvaneToolForWBF/core/FingerprintChanges.h"
#include "MorvaneToolForWBF/core/FingerprintRecords.h"
#include "MorvaneToolForWBF/core/KeyPairTasks.h"

namespace cli {

class CliFrontEnd : public core::KeyPairFrontEnd, public core::FingerprintFrontEnd {
 public:
  CliFrontEnd(CFPDev& session, const Options& options) : session_(session), options_(options) {}

  bool Connect() override;
  bool Authenticate() override;

  bool KeyPairPresent() override;
  bool ConfirmReplacement(const wchar_t* question) override;
  std::wstring ReadMnemonic() override;

  /// Records are looked up in `list`, which the command read and keeps alive.
  void UseRecords(const core::FingerprintRecords& list) { records_ = &list; }
  bool FindRecord(int id, FP_RECORD& record) override;

  /// The exit code of the last connection, authentication or question.
  int ExitCode() const { return exitCode_; }

 private:
  CFPDev& session_;
  const Options& options_;
  const core::FingerprintRecords* records_ = nullptr;
  int exitCode_ = kExitDone;
};

}  // namespace cli
