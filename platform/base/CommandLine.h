// The program's command line as one text, the way the tool inspects it.
#pragma once

#include <string>

namespace platform {

/// The arguments after the program name, decoded from UTF-8 and joined by single
/// spaces, without any quoting.
std::wstring JoinCommandLine(int argc, const char* const* argv);

/// True when "-nokey" occurs anywhere in the command line: a case-sensitive substring
/// search, also inside a longer word.
bool HasNoKeyOption(const std::wstring& commandLine);

}  // namespace platform
