// The program user's biometric identity, and the deletion of that user's login
// templates on the key's sensor. Diagnostics go to standard output.
#pragma once

#include "platform/winbio/WinBio.h"

// Fills `identity` with the process user's SID identity. 0, or the system error of the
// token call that failed in its HRESULT_FROM_WIN32 form (identity left of type 0).
HRESULT GetCurrentUserIdentity(WINBIO_IDENTITY* identity);

// Deletes every login template of the program's user on the key's sensor; returns the
// result of the last framework call made.
HRESULT DeleteUserWbfTemplates();
