#include "MorvaneToolForWBF/cli/Terminal.h"

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "MorvaneToolForWBF/cli/CliOutput.h"
#include "MorvaneToolForWBF/texts/CliTexts.h"
#include "platform/base/Utf8.h"

namespace cli {

namespace {

struct SavedTerminal {
  termios settings{};
  std::atomic<bool> changed{false};
};
SavedTerminal g_saved;

// Echo off for the lifetime of the object.
class EchoOff {
 public:
  EchoOff() {
    if (tcgetattr(STDIN_FILENO, &g_saved.settings) != 0) return;
    termios quiet = g_saved.settings;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    if (tcsetattr(STDIN_FILENO, TCSADRAIN, &quiet) == 0) g_saved.changed = true;
  }
  ~EchoOff() { RestoreTerminal(); }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
};

// Drops what is left of an overlong line, so that a terminal does not hand it to the
// shell once the command has ended.
[[noreturn]] void RefuseLongLine(secrets::SecretString& line) {
  line.clear();
  if (StdinIsTerminal()) tcflush(STDIN_FILENO, TCIFLUSH);
  throw InputLineTooLong();
}

// One line from standard input without the line break; nothing at end of input. Reads
// byte by byte so that nothing beyond the line is taken from a shared pipe.
std::optional<secrets::SecretString> ReadLine() {
  secrets::SecretString line;
  line.Reserve(kMaxInputLineBytes + 2);
  char c = 0;
  bool any = false;
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    any = true;
    if (c == '\n') break;
    // One byte more than the limit leaves room for a carriage return before the break.
    if (line.size() > kMaxInputLineBytes) RefuseLongLine(line);
    line.push_back(c);
  }
  if (!any) return std::nullopt;
  if (!line.empty() && line[line.size() - 1] == '\r') line.resize(line.size() - 1);
  if (line.size() > kMaxInputLineBytes) RefuseLongLine(line);
  return line;
}

}  // namespace

bool StdinIsTerminal() {
  return ::isatty(STDIN_FILENO) == 1;
}

void RestoreTerminal() {
  if (g_saved.changed.exchange(false)) tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved.settings);
}

bool SecretInput::Available() const {
  return fromStdin_ || StdinIsTerminal();
}

std::optional<secrets::SecretWString> SecretInput::Read(const std::wstring& prompt) const {
  std::optional<secrets::SecretString> line;
  if (fromStdin_) {
    line = ReadLine();
  } else {
    // Echo goes off before the prompt shows, so nothing typed after it is echoed.
    EchoOff quiet;
    PrintErrorRaw(platform::WideToUtf8(prompt));
    line = ReadLine();
  }
  if (!line) return std::nullopt;
  secrets::SecretWString wide;
  platform::Utf8ToWide(*line, wide);
  return wide;
}

bool AskYesNo(const std::wstring& question) {
  PrintErrorRaw(platform::WideToUtf8(std::wstring(question) + texts::cli::YesNoSuffix()));
  const std::optional<secrets::SecretString> answer = ReadLine();
  return answer && (*answer == "y" || *answer == "Y" || *answer == "yes" || *answer == "YES");
}

}  // namespace cli
