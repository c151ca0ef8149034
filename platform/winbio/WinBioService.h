// Where the biometric-framework client finds the key's daemon. By default it uses the
// socket from VKEY_SOCKET (else the usual location) and starts vkeyd when none answers.
#pragma once

#include "vkey/client/Client.h"

namespace winbio {

// Replaces the daemon connection used by every later call (tests point it at their
// own daemon and socket). Sessions already open keep working against the new one.
void UseServiceOptions(const vkey::client::ClientOptions& options);

}  // namespace winbio
