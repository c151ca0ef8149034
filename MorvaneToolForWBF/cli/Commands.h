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
  std::string serial;             // --serial, else MORVANE_SERIAL; empty: none chosen
  std::string user;               // login-fingers register --user: whose line (root only)
  std::string registrationFile;   // login-fingers register --file: where root adds it
  std::vector<std::string> args;  // what follows the command and its action
};

/// Connects when not connected, to the key the session chose before (ConnectChosenKey);
/// prints the window's connection failure and answers kExitNoKey on failure, else
/// kExitDone.
int EnsureConnected(CFPDev& session);

/// Connects to the key named by options.serial, or to the only plugged key. A serial
/// that is not plugged in answers kExitNoKey with its name; several keys and no choice
/// answer kExitUsage with the plugged serials.
int ConnectChosenKey(CFPDev& session, const Options& options);

/// Proves the user is the key's owner: the PIN (prompted, or a line of standard input
/// with --pin-stdin) or, with --finger, a match of a bound fingerprint.
int Authenticate(CFPDev& session, const Options& options);

/// Prints one line per record: identifier, name, bound state, and a mark for a login
/// one; with `loginOnly`, the login records alone.
void PrintRecords(const core::FingerprintRecords& list, bool loginOnly = false);

int RunStatus(CFPDev& session, const Options& options);
int RunKeys(CFPDev& session, const Options& options);
int RunPinChange(CFPDev& session, const Options& options);
int RunPinUnblock(CFPDev& session, const Options& options);
int RunFingers(CFPDev& session, const std::string& action, const Options& options);
/// The fingerprint records as `fingers list` prints them; `loginOnly` for login-fingers.
int ListRecords(CFPDev& session, const Options& options, bool loginOnly);
int RunKeyPair(CFPDev& session, const std::string& action, const Options& options);
int RunLoginFingers(CFPDev& session, const std::string& action, const Options& options);
/// `login-fingers register`: the registration line of the user and the chosen key for
/// the PAM module, printed, or (root, --user) added to the registration file.
int RunLoginRegister(CFPDev& session, const Options& options);

}  // namespace cli
