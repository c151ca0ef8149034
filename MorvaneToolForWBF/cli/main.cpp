// morvane: the tool's command line. Parses the arguments and runs one command over one
// device session loaded from the program's folder.
#include <sys/prctl.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "MorvaneToolForWBF/cli/CliOutput.h"
#include "MorvaneToolForWBF/cli/Commands.h"
#include "MorvaneToolForWBF/cli/Help.h"
#include "MorvaneToolForWBF/cli/Interrupt.h"
#include "MorvaneToolForWBF/cli/Terminal.h"
#include "MorvaneToolForWBF/texts/CliTexts.h"
#include "common/Dev/device.h"
#include "platform/base/Language.h"
#include "platform/base/Utf8.h"

namespace {

int Usage(const std::wstring& message) {
  cli::PrintError(L"morvane: " + message);
  cli::PrintError(texts::cli::TryHelp());
  return cli::kExitUsage;
}

std::wstring Wide(const std::string& text) {
  return cli::EscapeControls(platform::Utf8ToWide(text));
}

// Each command's actions; a command without actions takes no further word.
struct CommandActions {
  const char* command;
  const wchar_t* actions;  // as the usage error lists them
};
constexpr CommandActions kCommands[] = {
    {"status", nullptr},
    {"keys", nullptr},
    {"pin", L"change, unblock"},
    {"keypair", L"generate, recover"},
    {"fingers", L"list, enrol, bind, unbind, delete"},
    {"login-fingers", L"list, enrol, clear, register"},
};

// A usage error for the command and its words, or nothing. Checked before any key is
// asked, so that a wrong command line is told as such whatever is plugged in.
std::optional<std::wstring> CheckCommandWords(const std::vector<std::string>& words) {
  for (const CommandActions& entry : kCommands) {
    if (words[0] != entry.command) continue;
    const std::wstring command = platform::Utf8ToWide(entry.command);
    if (entry.actions == nullptr) {
      if (words.size() == 1) return std::nullopt;
      return texts::Format(texts::cli::TakesNoArguments(), command.c_str());
    }
    const std::wstring action = words.size() > 1 ? platform::Utf8ToWide(words[1]) : L"";
    const std::wstring list = std::wstring(L", ") + entry.actions + L",";
    const bool known = !action.empty() && list.find(L" " + action + L",") != std::wstring::npos;
    // Only fingers' actions take a further word (a name or an identifier).
    if (known && (words.size() == 2 || words[0] == "fingers")) return std::nullopt;
    return texts::Format(texts::cli::NeedsAction(), command.c_str(), entry.actions);
  }
  return texts::Format(texts::cli::UnknownCommand(), Wide(words[0]).c_str());
}

int Run(int argc, char** argv) {
  cli::Options options;
  std::vector<std::string> words;
  bool help = false;
  bool serialGiven = false;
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
    } else if (arg == "--serial" || arg.rfind("--serial=", 0) == 0) {
      if (arg == "--serial" && i + 1 >= argc)
        return Usage(texts::Format(texts::cli::OptionNeedsValue(), L"--serial"));
      options.serial = arg == "--serial" ? argv[++i] : arg.substr(9);
      if (options.serial.empty())
        return Usage(texts::Format(texts::cli::OptionNeedsValue(), L"--serial"));
      serialGiven = true;
    } else if (arg == "--user" || arg == "--file") {
      const std::wstring option = platform::Utf8ToWide(arg);
      if (i + 1 >= argc || argv[i + 1][0] == '\0')
        return Usage(texts::Format(texts::cli::OptionNeedsValue(), option.c_str()));
      (arg == "--user" ? options.user : options.registrationFile) = argv[++i];
    } else if (arg == "--timeout") {
      if (i + 1 >= argc) return Usage(texts::Format(texts::cli::OptionNeedsValue(), L"--timeout"));
      char* end = nullptr;
      const long seconds = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || seconds < 1 || seconds > 3600) return Usage(texts::cli::BadTimeout());
      options.timeoutSeconds = static_cast<int>(seconds);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage(texts::Format(texts::cli::UnknownOption(), Wide(arg).c_str()));
    } else {
      words.push_back(arg);
    }
  }
  if (!serialGiven) {
    const char* fromEnvironment = std::getenv("MORVANE_SERIAL");
    if (fromEnvironment != nullptr) options.serial = fromEnvironment;
  }
  const std::string command = words.empty() ? "" : words[0];
  if (help) {
    const std::string text = cli::HelpText(command);
    if (text.empty())
      return Usage(texts::Format(texts::cli::UnknownCommand(), Wide(command).c_str()));
    std::fputs(text.c_str(), stdout);
    return cli::kExitDone;
  }
  if (command.empty()) return Usage(texts::cli::CommandNeeded());
  if (const auto error = CheckCommandWords(words)) return Usage(*error);
  if (options.pinStdin && options.finger) return Usage(texts::cli::PinStdinOrFinger());
  const std::string action = words.size() > 1 ? words[1] : "";
  if (words.size() > 2) options.args.assign(words.begin() + 2, words.end());

  CFPDev session;
  if (command == "status") return cli::RunStatus(session, options);
  if (command == "keys") return cli::RunKeys(session, options);
  if (const int rc = cli::ConnectChosenKey(session, options); rc != cli::kExitDone) return rc;
  if (command == "pin") {
    return action == "unblock" ? cli::RunPinUnblock(session, options)
                               : cli::RunPinChange(session, options);
  }
  if (command == "keypair") return cli::RunKeyPair(session, action, options);
  if (command == "fingers") return cli::RunFingers(session, action, options);
  if (action == "register") return cli::RunLoginRegister(session, options);
  return cli::RunLoginFingers(session, action, options);
}

// Every line is read before the key is asked to change anything, so a refused line
// leaves the key as it was.
int RunGuarded(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const cli::InputLineTooLong&) {
    cli::PrintError(L"morvane: " + texts::Format(texts::cli::InputLineTooLong(),
                                                 static_cast<int>(cli::kMaxInputLineBytes)));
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
