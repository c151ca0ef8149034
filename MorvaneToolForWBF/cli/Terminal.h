// Reading secrets and answers: from the terminal without echo, or one per line from
// standard input for scripts. Secrets never come from the arguments or the environment.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/Secrets/SecretString.h"

namespace cli {

/// The longest line of input taken, in bytes without the line break.
inline constexpr std::size_t kMaxInputLineBytes = 1024;

/// A line of input was longer than kMaxInputLineBytes; the run ends without acting.
class InputLineTooLong : public std::runtime_error {
 public:
  InputLineTooLong() : std::runtime_error("input line too long") {}
};

class SecretInput {
 public:
  /// `fromStdin`: read each secret as one line of standard input, without prompting.
  explicit SecretInput(bool fromStdin) : fromStdin_(fromStdin) {}

  /// True when secrets can be read at all: from standard input as asked, or from a
  /// terminal on standard input.
  bool Available() const;
  /// One secret; the prompt goes to standard error. Empty optional at end of input;
  /// throws InputLineTooLong for a line over the limit.
  std::optional<secrets::SecretWString> Read(const std::wstring& prompt) const;

 private:
  bool fromStdin_;
};

/// True when standard input is a terminal.
bool StdinIsTerminal();

/// Asks a yes/no question on the terminal; only "y" or "yes" is yes. Throws
/// InputLineTooLong for an answer over the line limit.
bool AskYesNo(const std::wstring& question);

/// Puts back the terminal settings a secret prompt changed; safe from any thread.
void RestoreTerminal();

}  // namespace cli
