// Starts vkeyd when no daemon answers, so that a fresh machine needs no set-up.
#pragma once

#include <chrono>
#include <string>

namespace vkey::client {

// The vkeyd that sits in the same folder as the module (library or program) this
// code is linked into; empty when that folder cannot be found.
std::string daemonBesideThisModule();

// Runs `daemonPath --background --socket socketPath --state-dir stateDir` and waits,
// at most `wait`, for it to report that the socket is served. vkeyd takes over a
// socket file left by a daemon that died, and yields to a live one, so concurrent
// starters are harmless.
bool startDaemon(const std::string& daemonPath, const std::string& socketPath,
                 const std::string& stateDir, std::chrono::milliseconds wait);

}  // namespace vkey::client
