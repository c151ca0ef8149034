#include "MorvaneToolForWBF/wbf/UserIdentity.h"

#include <cstring>

#include "MorvaneToolForWBF/wbf/Diagnostics.h"
#include "MorvaneToolForWBF/wbf/SensorControl.h"
#include "platform/system/ProcessToken.h"

namespace {

// TokenUser is read into a buffer of the identity's size.
constexpr platform::DWORD kTokenBufferSize = sizeof(WINBIO_IDENTITY);

}  // namespace

HRESULT GetCurrentUserIdentity(WINBIO_IDENTITY* identity) {
  if (!identity) return E_POINTER;
  std::memset(identity, 0, sizeof(*identity));

  platform::TokenHandle token;
  if (!platform::OpenProcessToken(platform::GetCurrentProcess(), platform::TOKEN_READ,
                                  token.receive())) {
    const platform::DWORD error = platform::GetLastError();
    WbfDiag("Cannot open token handle: %d\n", static_cast<int>(error));
    return HRESULT_FROM_WIN32(error);
  }

  alignas(platform::TOKEN_USER) std::uint8_t buffer[kTokenBufferSize] = {};
  platform::DWORD needed = 0;
  if (!platform::GetTokenInformation(token.get(), platform::TokenUser, buffer, sizeof(buffer),
                                     &needed)) {
    const platform::DWORD error = platform::GetLastError();
    WbfDiag("Cannot query token information: %d\n", static_cast<int>(error));
    return HRESULT_FROM_WIN32(error);
  }

  platform::TOKEN_USER user;
  std::memcpy(&user, buffer, sizeof(user));
  // A SID longer than the identity's 68 bytes cannot be taken: the identity stays empty.
  if (!platform::CopySid(sizeof(identity->Value.AccountSid.Data), identity->Value.AccountSid.Data,
                         user.User.Sid)) {
    const platform::DWORD error = platform::GetLastError();
    std::memset(identity, 0, sizeof(*identity));
    return HRESULT_FROM_WIN32(error);
  }
  identity->Value.AccountSid.Size = platform::GetLengthSid(user.User.Sid);
  identity->Type = WINBIO_ID_TYPE_SID;
  return S_OK;
}

HRESULT DeleteUserWbfTemplates() {
  const WINBIO_UNIT_ID unit = FindKeySensorUnit();
  WINBIO_IDENTITY identity{};
  WINBIO_SESSION_HANDLE session = 0;
  bool sessionOpen = false;

  HRESULT hr = GetCurrentUserIdentity(&identity);
  if (FAILED(hr)) {
    WbfDiag("\n User identity not found. hr = 0x%x\n", static_cast<unsigned>(hr));
  } else if (hr = WinBioOpenSession(WINBIO_TYPE_FINGERPRINT, WINBIO_POOL_SYSTEM,
                                    WINBIO_FLAG_DEFAULT, nullptr, 0, WINBIO_DB_NONE, &session);
             FAILED(hr)) {
    WbfDiag("\n WinBioEnumBiometricUnits failed. hr = 0x%x\n", static_cast<unsigned>(hr));
  } else {
    sessionOpen = true;
    WINBIO_BIOMETRIC_SUBTYPE* subFactors = nullptr;
    std::size_t count = 0;
    hr = WinBioEnumEnrollments(session, unit, &identity, &subFactors, &count);
    if (FAILED(hr)) {
      WbfDiag("\n WinBioEnumEnrollments failed. hr = 0x%x\n", static_cast<unsigned>(hr));
    } else if (count > 0) {
      hr = WinBioDeleteTemplate(session, unit, &identity, WINBIO_SUBTYPE_ANY);
      if (FAILED(hr)) {
        WbfDiag("\n WinBioDeleteTemplate failed. hr = 0x%x\n", static_cast<unsigned>(hr));
      }
    }
    if (subFactors) WinBioFree(subFactors);
  }
  if (sessionOpen) WinBioCloseSession(session);
  WbfDiag("Press any key to exit...");
  return hr;
}
