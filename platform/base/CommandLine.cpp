/*
 * Flattens the arguments to one wide string and searches it for an option.
 */
#include "platform/base/CommandLine.h"

#include "platform/base/Utf8.h"

namespace platform {

std::wstring JoinCommandLine(int argc, const char* const* argv) {
  std::wstring line;
  for (int i = 1; i < argc; ++i) {
    // A null entry ends the list, even below argc.
    if (argv[i] == nullptr) break;
    if (i > 1) line += L' ';
    line += Utf8ToWide(argv[i]);
  }
  return line;
}

bool HasNoKeyOption(const std::wstring& commandLine) {
  return commandLine.find(L"-nokey") != std::wstring::npos;
}

}  // namespace platform
