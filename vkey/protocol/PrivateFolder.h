// The folders vkeyd keeps its socket and its keys' state in. A folder vkeyd makes is
// private (mode 0700); a folder that already exists is used only when it is private
// already, and is never changed: no chmod of someone else's folder, no symlink followed.
#pragma once

#include <string>

namespace vkey::proto {

// MachineSocket: the machine-wide daemon's socket folder, which the users it serves
// must pass through: made 0755, and an existing one may be open to reading but
// writable by its owner only.
enum class FolderRole { Socket, State, MachineSocket };

// Makes folder when it is missing (its parents as mkdir -p does, itself 0700), or
// checks the one that exists. False with a sentence for a person when it cannot be
// used.
bool usePrivateFolder(const std::string& folder, FolderRole role, std::string& error);

// What is wrong with an existing folder; empty when it is private or missing.
std::string privateFolderProblem(const std::string& folder, FolderRole role);

}  // namespace vkey::proto
