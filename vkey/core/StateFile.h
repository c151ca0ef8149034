// The state file: a small line-based text format with a version and a SHA-256
// checksum, written durably (temp file, fsync, rename, fsync of the folder).
//
//   vkey-state 1
//   serial VK0123456789
//   ...one "name value..." line per field, records as "record ID ATTR NAME OWNER FINGER"
//   sha256 <hex of every byte above this line>
//
// Strings are hex-encoded so that no value can break a line. Fields added later
// (administrator PIN, login key, ...) are optional, so older files still load.
#ifndef VKEY_CORE_STATEFILE_H
#define VKEY_CORE_STATEFILE_H

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "vkey/core/KeyState.h"

namespace vkey {

inline constexpr size_t kMaxStateFileBytes = 16 * 1024;

std::string SerializeState(const KeyState& state);
// Appends the checksum line to the lines above it: the last step of SerializeState.
std::string SignStateText(std::string body);
// Parses a whole file's text. Bounded: rejects text over kMaxStateFileBytes, unknown
// or repeated fields, out-of-range values and a wrong checksum, with a reason.
bool ParseState(std::string_view text, KeyState* out, std::string* error);

enum class LoadResult { kOk, kMissing, kCorrupt };
// Reads and parses path, which must be named after the serial inside it. A file that
// cannot be read or parsed, or holds another serial, is set aside (SetAside.h) and
// kCorrupt is returned.
LoadResult LoadStateFile(const std::filesystem::path& path, KeyState* out, std::string* error,
                         std::filesystem::path* movedAside);
// Replaces path with state: temp file, fsync, rename, fsync of the folder. The rename
// is the commit point: false (with *error) only when it has not happened, so the old
// state stays. Once renamed the answer is true, since a restart loads the new state;
// if the folder cannot be synced even on a second try, *warning says so (else it is
// cleared) and the caller logs it.
bool SaveStateFile(const std::filesystem::path& path, const KeyState& state, std::string* error,
                   std::string* warning = nullptr);

// The folder sync SaveStateFile calls (fsync by default); tests swap in a failing one.
using FolderSyncFunction = int (*)(int folderFd);
FolderSyncFunction SetFolderSyncForTesting(FolderSyncFunction sync);

}  // namespace vkey

#endif  // VKEY_CORE_STATEFILE_H
