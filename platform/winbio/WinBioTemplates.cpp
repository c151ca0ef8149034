// Templates of an identity on a unit, and the unit's control call.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/system/ProcessToken.h"
#include "platform/winbio/CallerMemory.h"
#include "platform/winbio/ServiceInternal.h"
#include "platform/winbio/SessionTable.h"
#include "platform/winbio/UnitLocks.h"
#include "platform/winbio/UnitRegistry.h"
#include "platform/winbio/WinBio.h"

namespace {

// The identity as the key stores it: the SID's text. Empty when it is no SID identity.
std::string IdentityText(const WINBIO_IDENTITY& identity) {
  if (identity.Type != WINBIO_ID_TYPE_SID) return {};
  const std::size_t size =
      std::min<std::size_t>(identity.Value.AccountSid.Size, SECURITY_MAX_SID_SIZE);
  // The size comes from the caller. One above SECURITY_MAX_SID_SIZE was clamped just before, so it
  // differs here and the identity is refused instead of being cut, before SidToText reads any of
  // Data.
  if (size != identity.Value.AccountSid.Size) return {};
  return platform::SidToText(identity.Value.AccountSid.Data, size);
}

// Checks the session, the identity and the unit shared by the template calls.
HRESULT Prepare(WINBIO_SESSION_HANDLE handle, WINBIO_UNIT_ID unitId,
                const WINBIO_IDENTITY* identity, std::string& serial, std::string& owner) {
  // The session is only checked to be open and is not kept: the template calls use nothing from it
  // and do not ask for the unit lock.
  if (!winbio::Sessions().find(handle)) return E_HANDLE;
  if (!identity) return E_POINTER;
  owner = IdentityText(*identity);
  // Empty stands for another identity type, an oversized SID, or one for which SidToText gives no
  // text.
  if (owner.empty()) return E_INVALIDARG;
  if (unitId == 0) return E_INVALIDARG;
  // Tells only that the id was given out at some time; a key that has been pulled out since is
  // left to the daemon's answer.
  if (!winbio::SerialOfUnit(unitId, serial)) return WINBIO_E_INVALID_UNIT;
  return S_OK;
}

// Reads four bytes with the lowest first: 01 02 00 00 gives 0x00000201. A vector too short for
// them gives 0, which looks the same as a stored 0, so the caller has to check the length itself.
std::uint32_t ReadU32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  if (bytes.size() < offset + 4) return 0;
  // Each byte is widened to unsigned before its shift; as a plain int, a last byte of 0x80 or more
  // would be shifted into the sign bit.
  return static_cast<std::uint32_t>(bytes[offset]) |
         static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

}  // namespace

HRESULT WinBioEnumEnrollments(WINBIO_SESSION_HANDLE SessionHandle, WINBIO_UNIT_ID UnitId,
                              const WINBIO_IDENTITY* Identity,
                              WINBIO_BIOMETRIC_SUBTYPE** SubFactorArray,
                              std::size_t* SubFactorCount) {
  std::string serial;
  std::string owner;
  if (const HRESULT hr = Prepare(SessionHandle, UnitId, Identity, serial, owner); FAILED(hr)) {
    return hr;
  }
  // Tested after Prepare, so a bad handle, identity or unit decides the result before a null
  // output pointer does.
  if (!SubFactorArray || !SubFactorCount) return E_POINTER;
  std::vector<std::uint8_t> subFactors;
  const std::uint32_t code = winbio::Service()->enumEnrollments(serial, owner, subFactors);
  if (code != 0) return winbio::FromKeyResult(code);
  WINBIO_BIOMETRIC_SUBTYPE* array = nullptr;
  if (!subFactors.empty()) {
    // The element count serves as the byte count here and in the copy, which holds only while
    // WINBIO_BIOMETRIC_SUBTYPE is one byte wide like the daemon's entries.
    array = static_cast<WINBIO_BIOMETRIC_SUBTYPE*>(winbio::AllocateForCaller(subFactors.size()));
    if (!array) return E_OUTOFMEMORY;
    std::memcpy(array, subFactors.data(), subFactors.size());
  }
  *SubFactorArray = array;
  *SubFactorCount = subFactors.size();
  return S_OK;
}

HRESULT WinBioDeleteTemplate(WINBIO_SESSION_HANDLE SessionHandle, WINBIO_UNIT_ID UnitId,
                             const WINBIO_IDENTITY* Identity, WINBIO_BIOMETRIC_SUBTYPE SubFactor) {
  std::string serial;
  std::string owner;
  if (const HRESULT hr = Prepare(SessionHandle, UnitId, Identity, serial, owner); FAILED(hr)) {
    return hr;
  }
  // The wildcard is let through ahead of the range check and sent on as it is; deleting several
  // templates is left to the daemon.
  if (SubFactor != WINBIO_SUBTYPE_ANY &&
      (SubFactor < WINBIO_FINGER_MIN || SubFactor > WINBIO_FINGER_MAX)) {
    return WINBIO_E_INVALID_SUBFACTOR;
  }
  // Success needs no branch of its own, since code 0 passes through FromKeyResult unchanged as
  // S_OK.
  return winbio::FromKeyResult(winbio::Service()->deleteTemplate(serial, owner, SubFactor));
}

HRESULT WinBioControlUnit(WINBIO_SESSION_HANDLE SessionHandle, WINBIO_UNIT_ID UnitId,
                          WINBIO_COMPONENT Component, std::uint32_t ControlCode,
                          const std::uint8_t* SendBuffer, std::size_t SendBufferSize,
                          std::uint8_t* ReceiveBuffer, std::size_t ReceiveBufferSize,
                          std::size_t* ReceiveDataSize, std::uint32_t* OperationStatus) {
  auto session = winbio::Sessions().find(SessionHandle);
  if (!session) return E_HANDLE;
  if (!SendBuffer || !ReceiveBuffer || !ReceiveDataSize || !OperationStatus) return E_POINTER;
  if (UnitId == 0 || Component != WINBIO_COMPONENT_SENSOR) return E_INVALIDARG;
  if (ControlCode != WINBIO_VENDOR_CONTROL_CODE) return WINBIO_E_INVALID_CONTROL_CODE;
  // The send size must match exactly, while the receive buffer may be larger than a frame; only
  // its first 512 bytes are written.
  if (SendBufferSize != WINBIO_VENDOR_FRAME_SIZE) return E_INVALIDARG;
  if (ReceiveBufferSize < WINBIO_VENDOR_FRAME_SIZE) return E_NOT_SUFFICIENT_BUFFER;
  std::string serial;
  if (!winbio::SerialOfUnit(UnitId, serial)) return WINBIO_E_INVALID_UNIT;
  // The control channel belongs to the session that locked the unit.
  if (!winbio::HoldsUnitLock(*session, UnitId)) return WINBIO_E_LOCK_VIOLATION;

  std::vector<std::uint8_t> response;
  const std::uint32_t code = winbio::Service()->controlUnit(
      serial, std::span<const std::uint8_t>(SendBuffer, SendBufferSize), response);
  if (code != 0) return winbio::FromKeyResult(code);
  // The copy below relies on this check, because ReceiveBuffer is only known to hold one frame. It
  // also guarantees that bytes 8 to 11, read for the status word, exist.
  if (response.size() != WINBIO_VENDOR_FRAME_SIZE) return E_FAIL;
  std::memcpy(ReceiveBuffer, response.data(), response.size());
  *ReceiveDataSize = response.size();
  *OperationStatus = ReadU32(response, 8);
  // S_OK means that the frames were exchanged. The status word is handed over without being
  // judged, so the caller must look at OperationStatus to learn what the sensor answered.
  return S_OK;
}
