/*
 * Picks the language of the messages by testing whether a locale name begins with "zh".
 */
#include "MorvaneToolForWBF/pam/ModuleTexts.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace pam_morvane {

bool ChineseLocale() {
  // A null locale argument only queries; the process's locale stays unchanged.
  const char* chosen = std::setlocale(LC_MESSAGES, nullptr);
  if (chosen && std::strcmp(chosen, "C") != 0 && std::strcmp(chosen, "POSIX") != 0) {
    return std::strncmp(chosen, "zh", 2) == 0;
  }
  // The order setlocale(LC_MESSAGES, "") itself follows.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // The first non-empty variable decides: LC_ALL=en_US.UTF-8 gives false even with
    // LANG=zh_CN.UTF-8.
    if (value && *value) return std::strncmp(value, "zh", 2) == 0;
  }
  return false;
}

}  // namespace pam_morvane
