// State files that cannot be used are kept, not replaced: renamed beside the key's
// file for a person to look at. They may hold a private key in the clear, so only the
// newest few copies of each key's file are kept.
#ifndef VKEY_CORE_SETASIDE_H
#define VKEY_CORE_SETASIDE_H

#include <cstddef>
#include <filesystem>
#include <string>

namespace vkey {

inline constexpr size_t kKeptCorruptCopies = 3;

// Renames path to "<path>.corrupt-<unix time>" ("-2", "-3", ... added when that name
// is taken, never replacing a copy) and sets *aside; then removes the oldest copies of
// path beyond kKeptCorruptCopies. When the rename fails, *error gets the reason
// appended and *aside stays as it was.
void SetCorruptFileAside(const std::filesystem::path& path, std::filesystem::path* aside,
                         std::string* error);

}  // namespace vkey

#endif  // VKEY_CORE_SETASIDE_H
