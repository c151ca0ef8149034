/*
 * Answers registry-style reads from a text file. Opening a key parses the whole file and moves the
 * matching section into a heap object owned by the caller, so later edits to the file do not reach
 * a key already open. Queries read from that object until RegCloseKey frees it. Section paths and
 * value names are lower-cased both when stored and when looked up.
 */
#include "platform/base/Registry.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace platform {

struct RegistryKey {
  std::map<std::string, std::string> values;  // lower-cased name -> bytes
};

namespace {

// Settings are small; anything bigger is not ours.
constexpr std::uintmax_t kMaxFileSize = 1 << 20;

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// The roots are fixed numbers cast to pointers: they may be compared but never dereferenced. Null
// means the handle is not a root.
const char* RootName(HKEY root) {
  if (root == HKEY_CLASSES_ROOT) return "hkey_classes_root";
  if (root == HKEY_CURRENT_USER) return "hkey_current_user";
  if (root == HKEY_LOCAL_MACHINE) return "hkey_local_machine";
  return nullptr;
}

using Sections = std::map<std::string, RegistryKey>;

// Parses the whole file; nullopt when it is missing, unreadable, too big or malformed.
std::optional<Sections> LoadRegistryFile() {
  const auto path = SettingsFolder() / "registry.ini";
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxFileSize) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;

  Sections sections;
  RegistryKey* current = nullptr;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') continue;
    if (trimmed.front() == '[') {
      // The size check refuses "[]", which names no section.
      if (trimmed.back() != ']' || trimmed.size() < 3) return std::nullopt;
      // A repeated header finds the existing section and adds to it. Map elements do not move, so
      // the pointer stays good as sections are added.
      current = &sections[Lower(trimmed.substr(1, trimmed.size() - 2))];
      continue;
    }
    // Splits the untrimmed line, because blanks after the '=' belong to the value: "a = b" gives
    // the name "a" and the value " b".
    const auto eq = line.find('=');
    if (current == nullptr || eq == std::string::npos) return std::nullopt;
    const std::string name = Trim(line.substr(0, eq));
    if (name.empty()) return std::nullopt;
    // The zero is stored as part of the value, so "Language=en" holds three bytes. A later line
    // with the same name replaces the earlier one.
    current->values[Lower(name)] = line.substr(eq + 1) + '\0';
  }
  // The loop ends on a read error as well as at the end of the file; only the error must refuse
  // the file.
  if (in.bad()) return std::nullopt;
  return sections;
}

}  // namespace

std::filesystem::path SettingsFolder() {
  // A variable that is set but empty counts as unset.
  if (const char* dir = std::getenv("MORVANE_CONFIG_DIR"); dir && *dir) return dir;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    return std::filesystem::path(xdg) / "MorvaneToolForWBF";
  }
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/") / ".config" / "MorvaneToolForWBF";
}

LONG RegOpenKeyExA(HKEY root, const char* subKey, DWORD /*options*/, REGSAM desired, HKEY* result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  const char* rootName = RootName(root);
  if (rootName == nullptr) return ERROR_INVALID_HANDLE;
  if ((desired & ~KEY_READ) != 0) return ERROR_ACCESS_DENIED;  // read-only store

  auto sections = LoadRegistryFile();
  if (!sections) return ERROR_FILE_NOT_FOUND;
  std::string path = rootName;
  if (subKey != nullptr && *subKey != '\0') path += std::string("\\") + subKey;
  auto it = sections->find(Lower(path));
  if (it == sections->end()) return ERROR_FILE_NOT_FOUND;
  *result = new RegistryKey(std::move(it->second));
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* /*reserved*/, DWORD* type, BYTE* data,
                      DWORD* cbData) {
  // A predefined root is no RegistryKey object, so it has to be refused before key is
  // dereferenced.
  if (key == nullptr || RootName(key) != nullptr) return ERROR_INVALID_HANDLE;
  auto it = key->values.find(Lower(valueName ? valueName : ""));
  if (it == key->values.end()) return ERROR_FILE_NOT_FOUND;
  const std::string& bytes = it->second;
  if (type != nullptr) *type = REG_SZ;
  if (data == nullptr) {
    if (cbData != nullptr) *cbData = static_cast<DWORD>(bytes.size());
    return ERROR_SUCCESS;
  }
  if (cbData == nullptr) return ERROR_INVALID_PARAMETER;
  if (*cbData < bytes.size()) {
    *cbData = static_cast<DWORD>(bytes.size());
    return ERROR_MORE_DATA;
  }
  std::memcpy(data, bytes.data(), bytes.size());
  *cbData = static_cast<DWORD>(bytes.size());
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  if (key == nullptr || RootName(key) != nullptr) return ERROR_INVALID_HANDLE;
  // The handle and its values are gone after this; closing it twice would free it twice.
  delete key;
  return ERROR_SUCCESS;
}

}  // namespace platform
