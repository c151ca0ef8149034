// Why a client finds no daemon, said so that a person knows what to change.
#pragma once

#include <string>

namespace vkey::client {

// Looks at the state folder's holder and at both folders: the daemon that holds the
// keys but does not answer, a folder that belongs to someone else, is open to others
// or is a link; else that nothing answers on the socket.
std::string explainUnreachable(const std::string& socketPath, const std::string& stateDir);

}  // namespace vkey::client
