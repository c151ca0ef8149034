/*
 * Records unit ownership twice, in a process-wide map and in the session's lockedUnit, and changes
 * both under one mutex so that they agree. Waiters for different units share one condition
 * variable, so a release wakes them all and each rechecks its own unit.
 */
#include "platform/winbio/UnitLocks.h"

#include <condition_variable>
#include <unordered_map>

namespace winbio {
namespace {

std::mutex g_mutex;
std::condition_variable g_released;
std::unordered_map<WINBIO_UNIT_ID, WINBIO_SESSION_HANDLE>& Owners() {
  static auto* owners = new std::unordered_map<WINBIO_UNIT_ID, WINBIO_SESSION_HANDLE>;
  return *owners;
}

}  // namespace

HRESULT AcquireUnitLock(Session& session, WINBIO_UNIT_ID unitId) {
  std::unique_lock lock(g_mutex);
  // Locking the same unit again succeeds without being counted, so a single unlock releases it.
  if (session.lockedUnit == unitId) return S_OK;
  if (session.lockedUnit != 0) return WINBIO_E_LOCK_VIOLATION;
  g_released.wait(lock, [&] { return session.closed.load() || !Owners().count(unitId); });
  if (session.closed.load()) return WINBIO_E_CANCELED;
  Owners()[unitId] = session.handle;
  session.lockedUnit = unitId;
  return S_OK;
}

HRESULT ReleaseUnitLock(Session& session, WINBIO_UNIT_ID unitId) {
  std::lock_guard lock(g_mutex);
  // 0 is refused by itself because lockedUnit is 0 in a session without a lock and would compare
  // equal.
  if (unitId == 0 || session.lockedUnit != unitId) return WINBIO_E_LOCK_VIOLATION;
  Owners().erase(unitId);
  session.lockedUnit = 0;
  g_released.notify_all();
  return S_OK;
}

void ReleaseAllUnitLocks(Session& session) {
  std::lock_guard lock(g_mutex);
  if (session.lockedUnit != 0) Owners().erase(session.lockedUnit);
  session.lockedUnit = 0;
  // Also wakes a lock request of this session that waits for another one.
  g_released.notify_all();
}

bool HoldsUnitLock(Session& session, WINBIO_UNIT_ID unitId) {
  std::lock_guard lock(g_mutex);
  return unitId != 0 && session.lockedUnit == unitId;
}

}  // namespace winbio
