// Shared state and helpers of the key library's entries.
#pragma once

#include <chrono>
#include <new>
#include <optional>
#include <string>

#include "common/Secrets/SecretString.h"
#include "common/SkfAbi/SkfApi.h"
#include "vkey/client/Client.h"
#include "vkey/client/TokenClient.h"
#include "vkey/skf/HandleTable.h"

namespace vkey::skf {

// The process-wide client of vkeyd (created on first use).
client::Client& daemon();
HandleTable& handles();

// Runs an entry's body; nothing escapes across the C interface.
template <typename Body>
ULONG guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return SAR_MEMORYERR;
  } catch (...) {
    return SAR_UNKNOWNERR;
  }
}

// A daemon that cannot be reached looks like a key that was pulled out.
inline ULONG keyResult(uint32_t code) {
  return code == client::kNoDaemon ? SAR_DEVICE_REMOVED : code;
}

// Result of a call that waits for the sensor. When the daemon is gone the caller's
// retry loop would otherwise run flat out, so the failure takes the sensor's bound.
ULONG sensorResult(uint32_t code);

// Bounded copy of a C string argument: nullopt when null or longer than maxLen.
std::optional<std::string> boundedString(const char* s, size_t maxLen);
// The same for a PIN or words, into a string that wipes itself.
std::optional<secrets::SecretString> boundedSecret(const char* s, size_t maxLen);

// The token operations over the same client (TokenSupport.cpp).
client::TokenClient& token();
// Closes a handle and everything opened under it, and lets vkeyd forget the objects
// they named. SAR_OK also for a handle of that kind that its parent's close already
// ended (once); SAR_INVALIDHANDLEERR for any other handle.
ULONG closeHandle(void* handle, HandleKind kind);
// The vkeyd session of a device handle, opened on first use. 0 with *code set when the
// handle is unknown or the session cannot be opened.
uint64_t deviceSession(DEVHANDLE hDev, ULONG* code);
// Serial and login of the application a container was opened under.
struct ContainerLogin {
  std::string serial;
  uint64_t login = 0;
};
std::optional<ContainerLogin> containerLogin(HCONTAINER hContainer);
// Makes the application's user state the given login (0: none) and lets vkeyd forget
// the one it replaces.
void replaceLogin(HAPPLICATION hApplication, uint64_t login);

}  // namespace vkey::skf

// The standard's entries this library serves (Entries*.cpp); the function list
// points at them.
namespace vkey::skf::entries {
ULONG EnumDev(BOOL bPresent, LPSTR szNameList, ULONG* pulSize);
ULONG ConnectDev(LPSTR szName, DEVHANDLE* phDev);
ULONG DisConnectDev(DEVHANDLE hDev);
ULONG GetDevState(LPSTR szDevName, ULONG* pulDevState);
ULONG EnumApplication(DEVHANDLE hDev, LPSTR szAppName, ULONG* pulSize);
ULONG OpenApplication(DEVHANDLE hDev, LPSTR szAppName, HAPPLICATION* phApplication);
ULONG CloseApplication(HAPPLICATION hApplication);
ULONG EnumContainer(HAPPLICATION hApplication, LPSTR szContainerName, ULONG* pulSize);
ULONG OpenContainer(HAPPLICATION hApplication, LPSTR szContainerName, HCONTAINER* phContainer);
ULONG CloseContainer(HCONTAINER hContainer);
ULONG GetPINInfo(HAPPLICATION hApplication, ULONG ulPINType, ULONG* pulMaxRetryCount,
                 ULONG* pulRemainRetryCount, BOOL* pbDefaultPin);
ULONG VerifyPIN(HAPPLICATION hApplication, ULONG ulPINType, LPSTR szPIN, ULONG* pulRetryCount);
ULONG ChangePIN(HAPPLICATION hApplication, ULONG ulPINType, LPSTR szOldPin, LPSTR szNewPin,
                ULONG* pulRetryCount);
ULONG UnblockPIN(HAPPLICATION hApplication, LPSTR szAdminPIN, LPSTR szNewUserPIN,
                 ULONG* pulRetryCount);
ULONG ExportPublicKey(HCONTAINER hContainer, BOOL bSignFlag, BYTE* pbBlob, ULONG* pulBlobLen);
}  // namespace vkey::skf::entries

// Every standard name is exported by the library as well (Exports.h).
