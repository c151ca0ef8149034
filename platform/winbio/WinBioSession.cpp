// Sessions, the unit list and unit locks.
#include <cstring>
#include <vector>

#include "platform/base/Utf8.h"
#include "platform/winbio/CallerMemory.h"
#include "platform/winbio/SessionTable.h"
#include "platform/winbio/UnitLocks.h"
#include "platform/winbio/UnitRegistry.h"
#include "platform/winbio/WinBio.h"

namespace {

// Cuts a text that is too long so that the terminator still fits: one exactly as long as the field
// loses its last character. Characters after the terminator are not written; in the schemas they
// are 0 because AllocateForCaller zeroes the block.
void CopyText(wchar_t (&field)[WINBIO_MAX_STRING_LEN], const std::wstring& text) {
  const std::size_t n = std::min(text.size(), WINBIO_MAX_STRING_LEN - 1);
  std::wmemcpy(field, text.data(), n);
  field[n] = L'\0';
}

}  // namespace

HRESULT WinBioOpenSession(WINBIO_BIOMETRIC_TYPE Factor, WINBIO_POOL_TYPE PoolType,
                          WINBIO_SESSION_FLAGS Flags, const WINBIO_UNIT_ID* UnitArray,
                          std::size_t UnitCount, const GUID* DatabaseId,
                          WINBIO_SESSION_HANDLE* SessionHandle) {
  if (!SessionHandle) return E_POINTER;
  if (Factor != WINBIO_TYPE_FINGERPRINT) return WINBIO_E_UNSUPPORTED_FACTOR;
  // Only the system pool exists here: no unit list, no private database.
  if (PoolType != WINBIO_POOL_SYSTEM || Flags != WINBIO_FLAG_DEFAULT || UnitArray ||
      UnitCount != 0 || (DatabaseId != WINBIO_DB_NONE && DatabaseId != WINBIO_DB_DEFAULT)) {
    return E_INVALIDARG;
  }
  // A session needs the service behind it, as the platform's does.
  std::vector<winbio::PluggedUnit> units;
  // Only the success of the call counts, not the list, so a session opens even with no key plugged
  // in.
  if (const HRESULT hr = winbio::ListPluggedUnits(units); FAILED(hr)) return hr;
  *SessionHandle = winbio::Sessions().open()->handle;
  return S_OK;
}

HRESULT WinBioCloseSession(WINBIO_SESSION_HANDLE SessionHandle) {
  // Removing comes first, so of two concurrent closes only one gets the session and the other
  // answers E_HANDLE.
  auto session = winbio::Sessions().remove(SessionHandle);
  if (!session) return E_HANDLE;
  // Must be set before the two calls below: they wake a waiting capture and a waiting lock
  // request, and a woken thread that checks closed has to find it true.
  session->closed = true;
  winbio::AbandonEnrolment(*session);
  winbio::ReleaseAllUnitLocks(*session);
  return S_OK;
}

HRESULT WinBioEnumBiometricUnits(WINBIO_BIOMETRIC_TYPE Factor, WINBIO_UNIT_SCHEMA** UnitSchemaArray,
                                 std::size_t* UnitCount) {
  if (!UnitSchemaArray || !UnitCount) return E_POINTER;
  if (Factor != WINBIO_TYPE_FINGERPRINT) return WINBIO_E_UNSUPPORTED_FACTOR;
  std::vector<winbio::PluggedUnit> units;
  if (const HRESULT hr = winbio::ListPluggedUnits(units); FAILED(hr)) return hr;
  WINBIO_UNIT_SCHEMA* schemas = nullptr;
  // The null pointer is kept for an empty list, because AllocateForCaller would return a real
  // block even for size 0.
  if (!units.empty()) {
    schemas = static_cast<WINBIO_UNIT_SCHEMA*>(
        winbio::AllocateForCaller(units.size() * sizeof(WINBIO_UNIT_SCHEMA)));
    // The caller's pointers have not been written yet, so they keep their values on every failure.
    if (!schemas) return E_OUTOFMEMORY;
  }
  for (std::size_t i = 0; i < units.size(); ++i) {
    WINBIO_UNIT_SCHEMA& s = schemas[i];
    s.UnitId = units[i].unitId;
    s.PoolType = WINBIO_POOL_SYSTEM;
    s.BiometricFactor = WINBIO_TYPE_FINGERPRINT;
    CopyText(s.DeviceInstanceId, platform::Utf8ToWide(units[i].deviceInstanceId));
    CopyText(s.Description, L"Fingerprint key sensor");
    CopyText(s.SerialNumber, platform::Utf8ToWide(units[i].serial));
  }
  *UnitSchemaArray = schemas;
  *UnitCount = units.size();
  return S_OK;
}

HRESULT WinBioLockUnit(WINBIO_SESSION_HANDLE SessionHandle, WINBIO_UNIT_ID UnitId) {
  auto session = winbio::Sessions().find(SessionHandle);
  if (!session) return E_HANDLE;
  std::string serial;
  // Besides checking the key, this keeps 0 away from AcquireUnitLock, where it would equal the
  // lockedUnit of a session without a lock and pass as already held.
  if (const HRESULT hr = winbio::ResolvePluggedUnit(UnitId, serial); FAILED(hr)) return hr;
  // May block for long; the shared pointer keeps the session alive even if another thread closes
  // it meanwhile.
  return winbio::AcquireUnitLock(*session, UnitId);
}

HRESULT WinBioUnlockUnit(WINBIO_SESSION_HANDLE SessionHandle, WINBIO_UNIT_ID UnitId) {
  auto session = winbio::Sessions().find(SessionHandle);
  if (!session) return E_HANDLE;
  if (UnitId == 0) return E_INVALIDARG;
  // The daemon is not asked, so the lock on a key that was pulled out can still be released.
  return winbio::ReleaseUnitLock(*session, UnitId);
}
