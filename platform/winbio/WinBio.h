// The biometric-framework client: one function per framework call, served by the
// software key's daemon. Every plugged key is a fingerprint unit of the system pool;
// its templates are the key's login-fingerprint records.
//
// Sessions are validated through a table: a closed or made-up handle answers E_HANDLE,
// and a closed handle's value is not handed out again while the process runs. Null
// output pointers answer E_POINTER; nothing is changed by a call that fails on its
// arguments. No function throws.
#pragma once

#include <cstddef>

#include "platform/winbio/WinBioTypes.h"

// Opens a session of the system pool for fingerprints. UnitArray must be null and
// UnitCount 0; DatabaseId null or WINBIO_DB_DEFAULT. Fails with
// RPC_E_SERVER_UNAVAILABLE when the key's daemon cannot be reached.
HRESULT WinBioOpenSession(WINBIO_BIOMETRIC_TYPE Factor, WINBIO_POOL_TYPE PoolType,
                          WINBIO_SESSION_FLAGS Flags, const WINBIO_UNIT_ID* UnitArray,
                          std::size_t UnitCount, const GUID* DatabaseId,
                          WINBIO_SESSION_HANDLE* SessionHandle);

// Closes the session: a capture waiting in it ends as cancelled, an enrolment still
// open is discarded, and its unit lock is released.
HRESULT WinBioCloseSession(WINBIO_SESSION_HANDLE SessionHandle);

// Lists the plugged keys' sensors. The array is released with WinBioFree; it is null
// (and the count 0) when there is no unit.
HRESULT WinBioEnumBiometricUnits(WINBIO_BIOMETRIC_TYPE Factor, WINBIO_UNIT_SCHEMA** UnitSchemaArray,
                                 std::size_t* UnitCount);

// Releases memory handed out by this client. Null is accepted; an address this client
// did not hand out (or already released) answers E_INVALIDARG and is left alone.
HRESULT WinBioFree(void* Address);

// Locks a unit for this session. While another session of the process holds it, the
// call waits until that session unlocks or closes. A session holds one unit at most:
// locking a second one answers WINBIO_E_LOCK_VIOLATION.
HRESULT WinBioLockUnit(WINBIO_SESSION_HANDLE SessionHandle, WINBIO_UNIT_ID UnitId);
HRESULT WinBioUnlockUnit(WINBIO_SESSION_HANDLE SessionHandle, WINBIO_UNIT_ID UnitId);

// Sends one vendor frame to the key's sensor and receives its answer. The unit must be
// locked by this session; the component is WINBIO_COMPONENT_SENSOR and the control
// code WINBIO_VENDOR_CONTROL_CODE. The send buffer is exactly 512 bytes and the
// receive buffer at least 512 (E_NOT_SUFFICIENT_BUFFER otherwise). OperationStatus gets
// the status word of the answer (offset 8).
HRESULT WinBioControlUnit(WINBIO_SESSION_HANDLE SessionHandle, WINBIO_UNIT_ID UnitId,
                          WINBIO_COMPONENT Component, std::uint32_t ControlCode,
                          const std::uint8_t* SendBuffer, std::size_t SendBufferSize,
                          std::uint8_t* ReceiveBuffer, std::size_t ReceiveBufferSize,
                          std::size_t* ReceiveDataSize, std::uint32_t* OperationStatus);

// Starts enrolling a template of the calling user (the process's SID) with finger
// position SubFactor (1 to 10) on the unit.
HRESULT WinBioEnrollBegin(WINBIO_SESSION_HANDLE SessionHandle, WINBIO_BIOMETRIC_SUBTYPE SubFactor,
                          WINBIO_UNIT_ID UnitId);

// Waits for the next sample. WINBIO_I_MORE_DATA: more samples are needed; S_OK: the
// template is complete; WINBIO_E_BAD_CAPTURE with the reason in RejectDetail;
// WINBIO_E_CANCELED after WinBioCancel or WinBioCloseSession from another thread
// (also when the cancel came while no capture was waiting yet).
HRESULT WinBioEnrollCapture(WINBIO_SESSION_HANDLE SessionHandle,
                            WINBIO_REJECT_DETAIL* RejectDetail);

// Stores the completed template. Identity and IsNewTemplate may be null.
HRESULT WinBioEnrollCommit(WINBIO_SESSION_HANDLE SessionHandle, WINBIO_IDENTITY* Identity,
                           WINBIO_BOOLEAN* IsNewTemplate);
HRESULT WinBioEnrollDiscard(WINBIO_SESSION_HANDLE SessionHandle);

// Cancels the session's waiting capture at once. Safe from any thread.
HRESULT WinBioCancel(WINBIO_SESSION_HANDLE SessionHandle);

// Lists the finger positions enrolled for Identity (a SID identity) on the unit. The
// array is released with WinBioFree; null (count 0) when there is none.
HRESULT WinBioEnumEnrollments(WINBIO_SESSION_HANDLE SessionHandle, WINBIO_UNIT_ID UnitId,
                              const WINBIO_IDENTITY* Identity,
                              WINBIO_BIOMETRIC_SUBTYPE** SubFactorArray,
                              std::size_t* SubFactorCount);

// Deletes Identity's template with that finger position on the unit, or all of its
// templates there with WINBIO_SUBTYPE_ANY.
HRESULT WinBioDeleteTemplate(WINBIO_SESSION_HANDLE SessionHandle, WINBIO_UNIT_ID UnitId,
                             const WINBIO_IDENTITY* Identity, WINBIO_BIOMETRIC_SUBTYPE SubFactor);
