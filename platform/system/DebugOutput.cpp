#include "platform/system/DebugOutput.h"

#include <syslog.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/base/Utf8.h"

namespace platform {

namespace {

bool JournalRuns() {
  static const bool runs = ::access("/run/systemd/journal/socket", F_OK) == 0;
  return runs;
}

}  // namespace

void OutputDebugStringW(const wchar_t* text) {
  if (text == nullptr) return;
  std::string utf8 = WideToUtf8(text);
  std::fputs(utf8.c_str(), stderr);
  std::fflush(stderr);
  if (JournalRuns()) {
    // The journal keeps lines; its entries carry no line feed of their own.
    if (!utf8.empty() && utf8.back() == '\n') utf8.pop_back();
    sd_journal_print(LOG_DEBUG, "%s", utf8.c_str());
  }
}

}  // namespace platform
