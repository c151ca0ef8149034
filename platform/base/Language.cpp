#include "platform/base/Language.h"

#include <cstring>

#include "platform/base/Registry.h"

bool g_isEnglish = false;

bool ReadLanguageSetting() {
  using namespace platform;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "vorthen\\Language", 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  // Zero-filled, so a value shorter than three bytes is still compared against defined bytes.
  BYTE value[64] = {};
  DWORD size = sizeof(value);
  const LONG rc = RegQueryValueExA(key, "Language", nullptr, nullptr, value, &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return false;
  // Compared up to and including the terminator: "en" exactly, nothing longer.
  return std::memcmp(value, "en", 3) == 0;
}
