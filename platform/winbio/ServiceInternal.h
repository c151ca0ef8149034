// Internal: the daemon connection shared by the client's calls, and how the key's
// answers become framework results.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/winbio/WinBioTypes.h"
#include "vkey/client/Client.h"

namespace winbio {

// The connection in use; callers keep the pointer for the length of one call so a
// replacement never pulls it away under them.
std::shared_ptr<vkey::client::Client> Service();

// The framework result for a code the key's daemon answered: an unreachable daemon,
// and a key that is unknown or pulled out, get the framework's own codes; the key's
// framework results pass unchanged.
HRESULT FromKeyResult(std::uint32_t code);

}  // namespace winbio
