#include "MorvaneToolForWBF/cli/CliOutput.h"

#include <cstdio>

#include "platform/system/Utf8.h"

namespace cli {

void PrintError(const std::wstring& text) {
  std::fprintf(stderr, "%s\n", platform::WideToUtf8(text).c_str());
  std::fflush(stderr);
}

void PrintOut(const std::wstring& text) {
  std::fprintf(stdout, "%s\n", platform::WideToUtf8(text).c_str());
  std::fflush(stdout);
}

void PrintErrorRaw(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace cli
