// Types, constants and result codes of the biometric-framework client. Names and
// numeric values are the ones callers of the framework are written against; the
// layout of WINBIO_IDENTITY is fixed at 76 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Signed 32-bit result: negative values are failures, 0 and positive values success.
using HRESULT = std::int32_t;

using WINBIO_SESSION_HANDLE = std::uint32_t;
using WINBIO_UNIT_ID = std::uint32_t;
using WINBIO_BIOMETRIC_TYPE = std::uint32_t;
using WINBIO_POOL_TYPE = std::uint32_t;
using WINBIO_SESSION_FLAGS = std::uint32_t;
using WINBIO_BIOMETRIC_SUBTYPE = std::uint8_t;
using WINBIO_REJECT_DETAIL = std::uint32_t;
using WINBIO_COMPONENT = std::uint32_t;
using WINBIO_CAPABILITIES = std::uint32_t;
using WINBIO_BOOLEAN = std::uint8_t;

constexpr bool SUCCEEDED(HRESULT hr) {
  return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
  return hr < 0;
}

// A code written as its unsigned hexadecimal value.
constexpr HRESULT MakeHResult(std::uint32_t code) {
  return static_cast<HRESULT>(code);
}

// A system error number in its HRESULT form: a positive code c becomes 0x80070000 with
// the low 16 bits of c; zero, and values that are negative as a signed 32-bit number
// (already HRESULTs), pass unchanged.
constexpr HRESULT HRESULT_FROM_WIN32(std::uint32_t code) {
  const auto value = static_cast<HRESULT>(code);
  return value <= 0 ? value : MakeHResult(0x80070000u | (code & 0xFFFFu));
}

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};

// ---- constants ---------------------------------------------------------------------
inline constexpr WINBIO_BIOMETRIC_TYPE WINBIO_TYPE_FINGERPRINT = 0x00000008u;
inline constexpr WINBIO_POOL_TYPE WINBIO_POOL_SYSTEM = 1;
inline constexpr WINBIO_POOL_TYPE WINBIO_POOL_PRIVATE = 2;
inline constexpr WINBIO_SESSION_FLAGS WINBIO_FLAG_DEFAULT = 0;
inline constexpr WINBIO_COMPONENT WINBIO_COMPONENT_SENSOR = 1;
inline constexpr WINBIO_BIOMETRIC_SUBTYPE WINBIO_SUBTYPE_NO_INFORMATION = 0x00;
inline constexpr WINBIO_BIOMETRIC_SUBTYPE WINBIO_SUBTYPE_ANY = 0xFF;
inline constexpr WINBIO_BIOMETRIC_SUBTYPE WINBIO_FINGER_MIN = 1;
inline constexpr WINBIO_BIOMETRIC_SUBTYPE WINBIO_FINGER_MAX = 10;

// Database arguments of WinBioOpenSession: none, or the pool's default database.
inline const GUID* const WINBIO_DB_NONE = nullptr;
inline const GUID* const WINBIO_DB_DEFAULT = reinterpret_cast<const GUID*>(std::uintptr_t{1});

// Identity types.
inline constexpr std::uint32_t WINBIO_ID_TYPE_NULL = 0;
inline constexpr std::uint32_t WINBIO_ID_TYPE_WILDCARD = 1;
inline constexpr std::uint32_t WINBIO_ID_TYPE_GUID = 2;
inline constexpr std::uint32_t WINBIO_ID_TYPE_SID = 3;

inline constexpr std::size_t SECURITY_MAX_SID_SIZE = 68;
inline constexpr std::size_t WINBIO_MAX_STRING_LEN = 256;

// The key's private command channel: the only control code its sensor accepts, and the
// size of its command and response frames.
inline constexpr std::uint32_t WINBIO_VENDOR_CONTROL_CODE = 0x80000020u;
inline constexpr std::size_t WINBIO_VENDOR_FRAME_SIZE = 512;

// ---- results -----------------------------------------------------------------------
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT WINBIO_I_MORE_DATA = MakeHResult(0x00090001u);
inline constexpr HRESULT E_ACCESSDENIED = MakeHResult(0x80070005u);
inline constexpr HRESULT E_HANDLE = MakeHResult(0x80070006u);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057u);
inline constexpr HRESULT E_NOT_SUFFICIENT_BUFFER = MakeHResult(0x8007007Au);
inline constexpr HRESULT E_POINTER = MakeHResult(0x80004003u);
inline constexpr HRESULT E_FAIL = MakeHResult(0x80004005u);
// The service behind the framework does not answer.
inline constexpr HRESULT RPC_E_SERVER_UNAVAILABLE = MakeHResult(0x800706BAu);
inline constexpr HRESULT WINBIO_E_UNSUPPORTED_FACTOR = MakeHResult(0x80098001u);
inline constexpr HRESULT WINBIO_E_INVALID_UNIT = MakeHResult(0x80098002u);
inline constexpr HRESULT WINBIO_E_CANCELED = MakeHResult(0x80098004u);
inline constexpr HRESULT WINBIO_E_ENROLLMENT_IN_PROGRESS = MakeHResult(0x80098007u);
inline constexpr HRESULT WINBIO_E_BAD_CAPTURE = MakeHResult(0x80098008u);
inline constexpr HRESULT WINBIO_E_INVALID_CONTROL_CODE = MakeHResult(0x80098009u);
inline constexpr HRESULT WINBIO_E_INVALID_DEVICE_STATE = MakeHResult(0x8009800Fu);
inline constexpr HRESULT WINBIO_E_DEVICE_BUSY = MakeHResult(0x80098010u);
inline constexpr HRESULT WINBIO_E_DATABASE_FULL = MakeHResult(0x80098018u);
inline constexpr HRESULT WINBIO_E_LOCK_VIOLATION = MakeHResult(0x8009802Au);
inline constexpr HRESULT WINBIO_E_INVALID_SUBFACTOR = MakeHResult(0x8009804Bu);

// ---- structures --------------------------------------------------------------------

// Who a template belongs to. For WINBIO_ID_TYPE_SID the value holds the SID's size and
// its binary form.
struct WINBIO_IDENTITY {
  std::uint32_t Type;
  union {
    std::uint32_t Null;
    std::uint32_t Wildcard;
    GUID TemplateGuid;
    struct {
      std::uint32_t Size;
      std::uint8_t Data[SECURITY_MAX_SID_SIZE];
    } AccountSid;
  } Value;
};
static_assert(sizeof(WINBIO_IDENTITY) == 76, "WINBIO_IDENTITY is 76 bytes");
static_assert(std::is_trivially_copyable_v<WINBIO_IDENTITY>);

struct WINBIO_VERSION {
  std::uint32_t MajorVersion;
  std::uint32_t MinorVersion;
};

// One biometric unit as WinBioEnumBiometricUnits lists it. DeviceInstanceId reads
// "USB\VID_xxxx&PID_xxxx\serial".
struct WINBIO_UNIT_SCHEMA {
  WINBIO_UNIT_ID UnitId;
  WINBIO_POOL_TYPE PoolType;
  WINBIO_BIOMETRIC_TYPE BiometricFactor;
  std::uint32_t SensorSubType;
  WINBIO_CAPABILITIES Capabilities;
  wchar_t DeviceInstanceId[WINBIO_MAX_STRING_LEN];
  wchar_t Description[WINBIO_MAX_STRING_LEN];
  wchar_t Manufacturer[WINBIO_MAX_STRING_LEN];
  wchar_t Model[WINBIO_MAX_STRING_LEN];
  wchar_t SerialNumber[WINBIO_MAX_STRING_LEN];
  WINBIO_VERSION FirmwareVersion;
};
