// Internal: which session of the process holds which unit.
#pragma once

#include "platform/winbio/SessionTable.h"

namespace winbio {

// Waits while another session holds the unit; gives up with WINBIO_E_CANCELED when
// `session` closes meanwhile. WINBIO_E_LOCK_VIOLATION when it holds another unit.
HRESULT AcquireUnitLock(Session& session, WINBIO_UNIT_ID unitId);
// WINBIO_E_LOCK_VIOLATION when the session does not hold that unit.
HRESULT ReleaseUnitLock(Session& session, WINBIO_UNIT_ID unitId);
// Drops whatever the session holds and wakes a lock of it that is still waiting.
void ReleaseAllUnitLocks(Session& session);
bool HoldsUnitLock(Session& session, WINBIO_UNIT_ID unitId);

}  // namespace winbio
