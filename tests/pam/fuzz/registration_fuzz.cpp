// Any text: the parser answers entries or a refusal, and every entry it accepts is
// written back by FormatRegistration to a line that parses to the same entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "MorvaneToolForWBF/pam/Registration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pam_morvane;
  const ParsedRegistrations parsed =
      ParseRegistrations(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed.error.empty() && !parsed.entries.empty()) std::abort();
  for (const Registration& e : parsed.entries) {
    const ParsedRegistrations again =
        ParseRegistrations(FormatRegistration(e.user, e.serial, e.key));
    if (!again.error.empty() || again.entries.size() != 1 || again.entries[0].user != e.user ||
        again.entries[0].serial != e.serial || again.entries[0].key != e.key) {
      std::abort();
    }
  }
  return 0;
}
