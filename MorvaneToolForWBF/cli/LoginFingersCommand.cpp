// `morvane login-fingers list | enrol | clear`: the operating-system login fingerprints on the
// key's sensor, through the same operations the window's page runs.
#include <atomic>
#include <cstdio>

#include <unistd.h>

#include "MorvaneToolForWBF/cli/CliFrontEnd.h"
#include "MorvaneToolForWBF/cli/CliOutput.h"
#include "MorvaneToolForWBF/cli/Commands.h"
#include "MorvaneToolForWBF/cli/Interrupt.h"
#include "MorvaneToolForWBF/core/EnrolSetup.h"
#include "MorvaneToolForWBF/core/FingerprintRecords.h"
#include "MorvaneToolForWBF/texts/CliTexts.h"
#include "MorvaneToolForWBF/wbf/LoginFingerprints.h"
#include "MorvaneToolForWBF/wbf/WbfEnrol.h"
#include "common/Dev/device.h"

namespace cli {

namespace {

// The enrolment's messages go to standard error; success is seen as the pending row.
class StderrEnrolSink : public IWbfEnrolSink {
 public:
  bool FindEnrolTexts() override { return true; }
  void SetEnrolMessage(const std::wstring& text) override {
    std::wstring line = text;
    while (!line.empty() && line.back() == L'\n') line.pop_back();
    if (!line.empty()) PrintError(line);
  }
  void AddPendingFingerprint() override { committed = true; }
  std::atomic<bool>& EnrolRunning() override { return running; }
  std::atomic<WINBIO_SESSION_HANDLE>& WbfSession() override { return session; }

  std::atomic<bool> running{true};
  std::atomic<WINBIO_SESSION_HANDLE> session{0};
  std::atomic<bool> committed{false};
};

// The login operations write their diagnostic lines to standard output; the command
// keeps that for requested data, so they go to standard error while this lives.
class StdoutToStderr {
 public:
  StdoutToStderr() {
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    if (saved_ >= 0) ::dup2(STDERR_FILENO, STDOUT_FILENO);
  }
  ~StdoutToStderr() {
    std::fflush(stdout);
    if (saved_ < 0) return;
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }
  StdoutToStderr(const StdoutToStderr&) = delete;
  StdoutToStderr& operator=(const StdoutToStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

int RunLoginFingers(CFPDev& session, const std::string& action, const Options& options) {
  if (action == "list") return ListRecords(session, options, true);
  if (action != "enrol" && action != "clear") {
    PrintError(L"morvane: " +
               texts::Format(texts::cli::NeedsAction(), L"login-fingers", L"list, enrol, clear"));
    return kExitUsage;
  }
  if (action == "enrol") {
    // The window's start of a login enrolment: a full store or no free identifier is
    // refused before the proof.
    if (const int rc = EnsureConnected(session); rc != kExitDone) return rc;
    core::FingerprintRecords list;
    core::ReadFingerprintRecords(session, list);  // an unread list leaves the free slot to decide
    CliFrontEnd frontEnd(session, options);
    frontEnd.UseRecords(list);
    const core::EnrolSetup setup = core::PrepareEnrolment(session, FP_ATTR_WBF, frontEnd);
    if (setup.end == core::EnrolSetupEnd::NoRoom) {
      PrintError(setup.refusal);
      return kExitRefused;
    }
    if (setup.end != core::EnrolSetupEnd::Ready) return frontEnd.ExitCode();
  } else if (const int rc = Authenticate(session, options); rc != kExitDone) {
    return rc;
  }
  // The framework's calls name no application: the key lets this process change its
  // login records while the session holds the user state just proved, so it stays
  // connected until the change is done.
  struct DisconnectAtEnd {
    CFPDev& session;
    ~DisconnectAtEnd() { session.Disconnect(); }
  } disconnectAtEnd{session};
  const StdoutToStderr diagnosticsAside;
  if (action == "clear") {
    ClearLoginFingerprints();
    return kExitDone;
  }
  StderrEnrolSink sink;
  {
    const CancelAction cancel([&sink] { CancelWbfEnrol(sink.running, sink.session); });
    WbfEnrolThread(sink);
  }
  return sink.committed ? kExitDone : kExitRefused;
}

}  // namespace cli
