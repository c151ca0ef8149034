// Service control over the user's own service manager (systemd, on the user bus).
//
// Services are known by their platform names and mapped to units (see
// ServiceUnitName). Without a user bus, or without the unit, the manager or the
// service cannot be opened. Handles are owned by the caller and released with
// CloseServiceHandle; a stale or forged handle is refused with ERROR_INVALID_HANDLE.
// Failures leave their reason in GetLastError().
#pragma once

#include <string>

#include "platform/base/WinTypes.h"

namespace platform {

struct ServiceObject;
using SC_HANDLE = ServiceObject*;

inline constexpr DWORD SC_MANAGER_CONNECT = 0x0001;
inline constexpr DWORD SC_MANAGER_ALL_ACCESS = 0xF003F;
inline constexpr DWORD SERVICE_QUERY_STATUS = 0x0004;
inline constexpr DWORD SERVICE_START = 0x0010;
inline constexpr DWORD SERVICE_STOP = 0x0020;
inline constexpr DWORD SERVICE_ALL_ACCESS = 0xF01FF;

inline constexpr DWORD SERVICE_WIN32_OWN_PROCESS = 0x10;

inline constexpr DWORD SERVICE_STOPPED = 1;
inline constexpr DWORD SERVICE_START_PENDING = 2;
inline constexpr DWORD SERVICE_STOP_PENDING = 3;
inline constexpr DWORD SERVICE_RUNNING = 4;
inline constexpr DWORD SERVICE_CONTINUE_PENDING = 5;
inline constexpr DWORD SERVICE_PAUSE_PENDING = 6;
inline constexpr DWORD SERVICE_PAUSED = 7;

inline constexpr DWORD SERVICE_CONTROL_STOP = 1;
inline constexpr DWORD SERVICE_ACCEPT_STOP = 1;

// Result codes these calls leave in GetLastError().
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_INVALID_NAME = 123;
inline constexpr DWORD ERROR_DATABASE_DOES_NOT_EXIST = 1065;
inline constexpr DWORD ERROR_INVALID_SERVICE_CONTROL = 1052;
inline constexpr DWORD ERROR_SERVICE_ALREADY_RUNNING = 1056;
inline constexpr DWORD ERROR_SERVICE_DISABLED = 1058;
inline constexpr DWORD ERROR_SERVICE_DOES_NOT_EXIST = 1060;
inline constexpr DWORD ERROR_SERVICE_NOT_ACTIVE = 1062;
inline constexpr DWORD ERROR_SERVICE_MARKED_FOR_DELETE = 1072;
inline constexpr DWORD RPC_S_SERVER_UNAVAILABLE = 1722;

struct SERVICE_STATUS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
};

/// The unit a platform service name stands for ("WbioSrvc" -> "vkeyd.service"); empty
/// for a name that has none. Names are matched without regard to ASCII case.
std::string ServiceUnitName(const char* serviceName);

/// Opens the local service manager. `machine` must be null or empty; `database` null,
/// empty or "ServicesActive". Null when no user bus answers (RPC_S_SERVER_UNAVAILABLE).
SC_HANDLE OpenSCManagerA(const char* machine, const char* database, DWORD desiredAccess);

/// Opens a service of the manager; null with ERROR_SERVICE_DOES_NOT_EXIST when the name
/// has no unit or the service manager does not know it.
SC_HANDLE OpenServiceA(SC_HANDLE manager, const char* serviceName, DWORD desiredAccess);

/// The service's current state (active -> running, inactive or failed -> stopped,
/// activating -> start pending, deactivating -> stop pending).
bool QueryServiceStatus(SC_HANDLE service, SERVICE_STATUS* status);

/// Only SERVICE_CONTROL_STOP is supported: asks the service manager to stop the unit.
/// A stopped service gives ERROR_SERVICE_NOT_ACTIVE. `status` gets the state after.
bool ControlService(SC_HANDLE service, DWORD control, SERVICE_STATUS* status);

/// Starts a stopped service (arguments are not supported and must be absent). A service
/// in any other state gives ERROR_SERVICE_ALREADY_RUNNING, a masked unit
/// ERROR_SERVICE_DISABLED, any other refusal of the job ERROR_GEN_FAILURE.
bool StartServiceA(SC_HANDLE service, DWORD argc, const char** argv);

bool CloseServiceHandle(SC_HANDLE handle);

// The names without the character-set suffix, as code usually spells them.
inline SC_HANDLE OpenSCManager(const char* machine, const char* database, DWORD desiredAccess) {
  return OpenSCManagerA(machine, database, desiredAccess);
}
inline SC_HANDLE OpenService(SC_HANDLE manager, const char* serviceName, DWORD desiredAccess) {
  return OpenServiceA(manager, serviceName, desiredAccess);
}
inline bool StartService(SC_HANDLE service, DWORD argc, const char** argv) {
  return StartServiceA(service, argc, argv);
}

}  // namespace platform
