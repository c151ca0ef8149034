// The calling thread's last error code, as the platform-style calls leave it.
#pragma once

#include "platform/base/WinTypes.h"

namespace platform {

DWORD GetLastError();
void SetLastError(DWORD code);

}  // namespace platform
