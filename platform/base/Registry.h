// A read-only registry stand-in.
//
// Values live in one user-editable text file, registry.ini, in the tool's settings
// folder ($MORVANE_CONFIG_DIR, else $XDG_CONFIG_HOME/MorvaneToolForWBF, else
// ~/.config/MorvaneToolForWBF):
//
//   ; comment
//   [HKEY_CLASSES_ROOT\vorthen\Language]
//   Language=en
//
// A section names a key path; each "name=value" line is a string value whose bytes
// are everything after the '=' up to the end of the line (trailing blanks included),
// read back with a terminating zero as a string value would be. Key paths and value
// names are matched without regard to ASCII case. A file with a line of any other
// shape is refused as a whole.
#pragma once

#include <filesystem>

#include "platform/base/WinTypes.h"

namespace platform {

struct RegistryKey;
using HKEY = RegistryKey*;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t{0x80000000});
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t{0x80000001});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{0x80000002});

inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr DWORD REG_SZ = 1;

/// The folder that holds the tool's settings.
std::filesystem::path SettingsFolder();

/// Opens `subKey` under one of the predefined roots for reading.
LONG RegOpenKeyExA(HKEY root, const char* subKey, DWORD options, REGSAM desired, HKEY* result);

/// Reads a value. With `data` null only the size is reported. A buffer smaller than
/// the value gives ERROR_MORE_DATA and the needed size in *cbData.
LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* cbData);

LONG RegCloseKey(HKEY key);

}  // namespace platform
