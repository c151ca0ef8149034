// The command's exit codes, and wide texts written out as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace cli {

enum ExitCode : int {
  kExitDone = 0,
  kExitRefused = 1,  // refused by the key or by the user
  kExitUsage = 2,
  kExitNoKey = 3,
};

/// Writes `text` and a line break to standard error.
void PrintError(const std::wstring& text);
/// Writes `text` and a line break to standard output.
void PrintOut(const std::wstring& text);
/// The same for a secret (the words); its UTF-8 form wipes itself.
void PrintSecretOut(std::wstring_view text);
/// Writes UTF-8 text as is to standard error.
void PrintErrorRaw(const std::string& text);

/// `text` with its control characters (C0, DEL, C1) and backslashes written as escapes
/// ("\x1b", "\u009b", "\\"), so that text from the key cannot drive a terminal.
std::wstring EscapeControls(const std::wstring& text);

}  // namespace cli
