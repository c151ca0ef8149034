#include "MorvaneToolForWBF/core/FactoryPin.h"

#include <cstring>

#include "platform/base/Registry.h"
#include "platform/base/Utf8.h"

namespace core {

std::wstring ReadFactoryPinSetting() {
  using namespace platform;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "vorthen\\Language", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return kFactoryPinDefault;
  // A string value is read back with its terminating zero.
  BYTE value[64] = {};
  DWORD size = sizeof(value);
  const LONG rc = RegQueryValueExA(key, "FactoryPin", nullptr, nullptr, value, &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return kFactoryPinDefault;
  std::string text(reinterpret_cast<const char*>(value));
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return kFactoryPinDefault;
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  return platform::Utf8ToWide(text);
}

}  // namespace core
