/*
 * Converts wide text to UTF-8 and flushes after each write, so that lines on the two streams leave
 * in the order they were issued. Escaping is a separate step that works on wide text. The print
 * functions pass control characters through, so text from a key has to be escaped before it
 * reaches them.
 */
#include "MorvaneToolForWBF/cli/CliOutput.h"

#include <cstdio>
#include <cwchar>

#include "common/Secrets/SecretString.h"
#include "platform/base/Utf8.h"

namespace cli {

void PrintError(const std::wstring& text) {
  std::fprintf(stderr, "%s\n", platform::WideToUtf8(text).c_str());
  std::fflush(stderr);
}

void PrintOut(const std::wstring& text) {
  std::fprintf(stdout, "%s\n", platform::WideToUtf8(text).c_str());
  std::fflush(stdout);
}

void PrintSecretOut(std::wstring_view text) {
  secrets::SecretString utf8;
  platform::WideToUtf8(text, utf8);
  std::fprintf(stdout, "%s\n", utf8.c_str());
  std::fflush(stdout);
}

std::wstring EscapeControls(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (const wchar_t c : text) {
    wchar_t escape[8] = {};
    // Doubled so that a literal \x1b in the text comes out as \\x1b and cannot be taken for an
    // escaped ESC.
    if (c == L'\\') {
      out += L"\\\\";
    } else if (c < 0x20 || c == 0x7F) {
      std::swprintf(escape, 8, L"\\x%02x", static_cast<unsigned>(c));
      out += escape;
    } else if (c >= 0x80 && c <= 0x9F) {
      std::swprintf(escape, 8, L"\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

void PrintErrorRaw(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace cli
