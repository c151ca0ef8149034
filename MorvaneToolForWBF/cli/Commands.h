// The command line's commands over one device session. Each answers an exit code
// (CliOutput.h) and reports on standard error; only requested data goes to standard
// output.
#pragma once

#include <string>
#include <vector>

class CFPDev;

namespace core {
struct FingerprintRecords;
}

namespace cli {

struct Options {
  bool json = false;
  bool pinStdin = false;
  bool finger = false;
  bool yes = false;
  int timeoutSeconds = 60;        // per touch of an enrolment, as the window waits
  std::vector<std::string> args;  // what follows the command and its action
};

/// Connects when not connected; prints the window's connection failure and answers
/// kExitNoKey on failure, else kExitDone.
int EnsureConnected(CFPDev& session);

/// Proves the user is the key's owner: the PIN (prompted, or a line of standard input
/// with --pin-stdin) or, with --finger, a match of a bound fingerprint.
int Authenticate(CFPDev& session, const Options& options);

/// Prints one line per record: identifier, name, bound state, and WBF for a login one.
void PrintRecords(const core::FingerprintRecords& list);

int RunStatus(CFPDev& session, const Options& options);
int RunPinChange(CFPDev& session, const Options& options);
int RunPinUnblock(CFPDev& session, const Options& options);
int RunFingers(CFPDev& session, const std::string& action, const Options& options);
int RunKeyPair(CFPDev& session, const std::string& action, const Options& options);
int RunLoginFingers(CFPDev& session, const std::string& action, const Options& options);

}  // namespace cli
