// morvane: the tool's command line. Parses the arguments and runs one command over one
// device session loaded from the program's folder.
#include <sys/prctl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "MorvaneToolForWBF/cli/CliOutput.h"
#include "MorvaneToolForWBF/cli/Commands.h"
#include "MorvaneToolForWBF/cli/Help.h"
#include "MorvaneToolForWBF/cli/Interrupt.h"
#include "MorvaneToolForWBF/cli/Terminal.h"
#include "common/Dev/device.h"
#include "platform/system/Language.h"

namespace {

int Usage(const std::string& message) {
  std::fprintf(stderr, "morvane: %s\nTry 'morvane --help'.\n", message.c_str());
  return cli::kExitUsage;
}

int Run(int argc, char** argv) {
  cli::Options options;
  std::vector<std::string> words;
  bool help = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--json") {
      options.json = true;
    } else if (arg == "--pin-stdin") {
      options.pinStdin = true;
    } else if (arg == "--finger") {
      options.finger = true;
    } else if (arg == "--yes" || arg == "-y") {
      options.yes = true;
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      std::printf("morvane 1.0\n");
      return cli::kExitDone;
    } else if (arg == "--timeout") {
      if (i + 1 >= argc) return Usage("--timeout needs SECONDS");
      char* end = nullptr;
      const long seconds = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || seconds < 1 || seconds > 3600) return Usage("bad --timeout");
      options.timeoutSeconds = static_cast<int>(seconds);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else {
      words.push_back(arg);
    }
  }
  const std::string command = words.empty() ? "" : words[0];
  if (help) {
    const std::string text = cli::HelpText(command);
    if (text.empty()) return Usage("unknown command " + command);
    std::fputs(text.c_str(), stdout);
    return cli::kExitDone;
  }
  if (command.empty()) return Usage("a command is needed");
  if (options.pinStdin && options.finger)
    return Usage("--pin-stdin and --finger exclude each other");
  const std::string action = words.size() > 1 ? words[1] : "";
  if (words.size() > 2) options.args.assign(words.begin() + 2, words.end());

  CFPDev session;
  if (command == "status") {
    if (words.size() != 1) return Usage("status takes no arguments");
    return cli::RunStatus(session, options);
  }
  if (command == "pin") {
    if ((action != "change" && action != "unblock") || words.size() != 2)
      return Usage("pin needs change or unblock");
    if (action == "unblock") return cli::RunPinUnblock(session, options);
    return cli::RunPinChange(session, options);
  }
  if (command == "keypair") {
    if (words.size() != 2) return Usage("keypair needs generate or recover");
    return cli::RunKeyPair(session, action, options);
  }
  if (command == "fingers") return cli::RunFingers(session, action, options);
  if (command == "login-fingers") {
    if (words.size() != 2) return Usage("login-fingers needs enrol or clear");
    return cli::RunLoginFingers(session, action, options);
  }
  return Usage("unknown command " + command);
}

// Every line is read before the key is asked to change anything, so a refused line
// leaves the key as it was.
int RunGuarded(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const cli::InputLineTooLong&) {
    std::fprintf(stderr, "morvane: an input line is longer than %zu bytes; refused\n",
                 cli::kMaxInputLineBytes);
    return cli::kExitUsage;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // PINs and mnemonic words pass through this process: no core file, no debugger of
  // the same user reading them.
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  cli::StartInterruptWatcher();
  g_isEnglish = ReadLanguageSetting();
  const int rc = RunGuarded(argc, argv);
  cli::StopInterruptWatcher();
  return rc;
}
