// The two state machines of the age plugin protocol that this plugin serves.
#pragma once

#include <chrono>

#include "MorvaneToolForWBF/age/PluginIo.h"

namespace agep {

/// recipient-v1: wraps the client's file keys to its recipients (and to identities of
/// plugged keys). Answers the process's exit code.
int RunRecipientV1(PluginIo& io);

/// identity-v1: unwraps the file keys of the stanzas that the client's identities can
/// open, inside the keys, after the owner proved themselves.
int RunIdentityV1(PluginIo& io, std::chrono::milliseconds fingerWait);

}  // namespace agep
