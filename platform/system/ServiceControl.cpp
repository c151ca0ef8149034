#include "platform/system/ServiceControl.h"

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/system/DBusConnection.h"

namespace platform {

namespace {

constexpr const char* kSystemd = "org.freedesktop.systemd1";
constexpr const char* kManagerPath = "/org/freedesktop/systemd1";
constexpr const char* kManagerInterface = "org.freedesktop.systemd1.Manager";
constexpr const char* kUnitInterface = "org.freedesktop.systemd1.Unit";
// How long one call to the service manager may take.
constexpr std::chrono::seconds kCallTimeout{10};

struct ServiceMapping {
  const char* serviceName;
  const char* unitName;
};
// Every platform service this program touches, and the unit that stands for it.
constexpr std::array<ServiceMapping, 1> kServiceUnits = {{
    {"WbioSrvc", "vkeyd.service"},
}};

bool EqualsIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char ca = *a, cb = *b;
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<char>(cb - 'A' + 'a');
    if (ca != cb) return false;
  }
  return *a == *b;
}

// One bus connection, shared by the manager handle and the services opened through it
// (a service handle stays usable after its manager handle is closed).
struct Connection {
  std::mutex mutex;  // one call at a time on the socket
  std::unique_ptr<dbus::Connection> bus;
};

}  // namespace

struct ServiceObject {
  bool isManager = false;
  DWORD access = 0;
  std::shared_ptr<Connection> connection;
  std::string unitName;
  std::string unitPath;
};

namespace {

// Live handles; anything else handed to these calls is refused, never dereferenced.
std::mutex g_handlesMutex;
std::unordered_map<SC_HANDLE, std::shared_ptr<ServiceObject>> g_handles;

SC_HANDLE Adopt(std::shared_ptr<ServiceObject> object) {
  std::lock_guard lock(g_handlesMutex);
  SC_HANDLE handle = object.get();
  g_handles.emplace(handle, std::move(object));
  return handle;
}

// The object behind a live handle of the wanted kind, kept alive while in use even if
// another thread closes the handle meanwhile.
std::shared_ptr<ServiceObject> Lookup(SC_HANDLE handle, bool wantManager) {
  std::lock_guard lock(g_handlesMutex);
  auto it = g_handles.find(handle);
  if (it == g_handles.end() || it->second->isManager != wantManager) return nullptr;
  return it->second;
}

bool Fail(DWORD code) {
  SetLastError(code);
  return false;
}

// `errorName` is the error reply's name, empty when the call got no error reply.
DWORD CodeForBusFailure(const std::string& errorName) {
  if (errorName.empty()) return RPC_S_SERVER_UNAVAILABLE;
  if (errorName == "org.freedesktop.systemd1.UnitMasked") return ERROR_SERVICE_DISABLED;
  if (errorName == "org.freedesktop.systemd1.NoSuchUnit" ||
      errorName == "org.freedesktop.DBus.Error.UnknownObject") {
    return ERROR_SERVICE_MARKED_FOR_DELETE;
  }
  if (errorName == "org.freedesktop.DBus.Error.AccessDenied") return ERROR_ACCESS_DENIED;
  return ERROR_GEN_FAILURE;
}

// A string property of the unit at `path`; nullopt (with the error reply's name, if
// any) on failure or when the property is not a string.
std::optional<std::string> GetStringProperty(dbus::Connection& bus, const std::string& path,
                                             const char* name, std::string& errorName) {
  dbus::CallResult result = bus.GetProperty(kSystemd, path, kUnitInterface, name);
  errorName = std::move(result.errorName);
  if (!result.ok() || result.value->type != 's') return std::nullopt;
  return std::move(result.value->text);
}

// Calls a manager method with string arguments that returns one object path.
std::optional<std::string> CallForPath(dbus::Connection& bus, const char* method,
                                       std::vector<std::string_view> arguments,
                                       std::string& errorName) {
  dbus::CallResult result = bus.Call(
      dbus::MethodCall{kSystemd, kManagerPath, kManagerInterface, method, std::move(arguments)},
      'o');
  errorName = std::move(result.errorName);
  if (!result.ok()) return std::nullopt;
  return std::move(result.value->text);
}

DWORD StateFromActiveState(const std::string& activeState) {
  if (activeState == "active" || activeState == "reloading") return SERVICE_RUNNING;
  if (activeState == "activating") return SERVICE_START_PENDING;
  if (activeState == "deactivating") return SERVICE_STOP_PENDING;
  return SERVICE_STOPPED;  // inactive, failed, and anything unknown
}

// Reads the unit's state; the caller holds the connection's mutex.
std::optional<DWORD> ReadState(const ServiceObject& service, DWORD& failure) {
  std::string error;
  auto active = GetStringProperty(*service.connection->bus, service.unitPath, "ActiveState", error);
  if (!active) {
    failure = CodeForBusFailure(error);
    return std::nullopt;
  }
  return StateFromActiveState(*active);
}

void FillStatus(DWORD state, SERVICE_STATUS* status) {
  if (status == nullptr) return;
  *status = SERVICE_STATUS{};
  status->dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status->dwCurrentState = state;
  status->dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
}

// Sends StartUnit or StopUnit in "replace" mode; false (with the code) when the
// service manager refuses the job.
bool SendJob(const ServiceObject& service, const char* method, DWORD& failure) {
  std::string error;
  auto job = CallForPath(*service.connection->bus, method, {service.unitName, "replace"}, error);
  if (!job) failure = CodeForBusFailure(error);
  return job.has_value();
}

}  // namespace

std::string ServiceUnitName(const char* serviceName) {
  if (serviceName == nullptr) return {};
  for (const auto& mapping : kServiceUnits) {
    if (EqualsIgnoringCase(serviceName, mapping.serviceName)) return mapping.unitName;
  }
  return {};
}

SC_HANDLE OpenSCManagerA(const char* machine, const char* database, DWORD desiredAccess) {
  if (machine != nullptr && *machine != '\0') {
    SetLastError(RPC_S_SERVER_UNAVAILABLE);  // only the local manager is reachable
    return nullptr;
  }
  if (database != nullptr && *database != '\0' && !EqualsIgnoringCase(database, "ServicesActive")) {
    SetLastError(ERROR_DATABASE_DOES_NOT_EXIST);
    return nullptr;
  }
  auto connection = std::make_shared<Connection>();
  connection->bus = dbus::Connection::Open(dbus::UserBusAddresses(), kCallTimeout);
  if (!connection->bus || !connection->bus->NameHasOwner(kSystemd)) {
    SetLastError(RPC_S_SERVER_UNAVAILABLE);
    return nullptr;
  }
  auto manager = std::make_shared<ServiceObject>();
  manager->isManager = true;
  manager->access = desiredAccess;
  manager->connection = std::move(connection);
  SetLastError(ERROR_SUCCESS);
  return Adopt(std::move(manager));
}

SC_HANDLE OpenServiceA(SC_HANDLE managerHandle, const char* serviceName, DWORD desiredAccess) {
  auto manager = Lookup(managerHandle, true);
  if (!manager) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if ((manager->access & SC_MANAGER_CONNECT) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (serviceName == nullptr || *serviceName == '\0') {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  const std::string unit = ServiceUnitName(serviceName);
  if (unit.empty()) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }

  std::lock_guard lock(manager->connection->mutex);
  dbus::Connection& bus = *manager->connection->bus;
  // LoadUnit finds units that are not loaded at the moment (an idle socket-activated
  // service); a manager without it still answers GetUnit for loaded ones.
  std::string loadError;
  auto path = CallForPath(bus, "LoadUnit", {unit}, loadError);
  if (!path) {
    std::string getError;
    path = CallForPath(bus, "GetUnit", {unit}, getError);
  }
  if (!path) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  std::string stateError;
  auto loadState = GetStringProperty(bus, *path, "LoadState", stateError);
  if (!loadState || *loadState == "not-found") {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }

  auto service = std::make_shared<ServiceObject>();
  service->access = desiredAccess;
  service->connection = manager->connection;
  service->unitName = unit;
  service->unitPath = std::move(*path);
  SetLastError(ERROR_SUCCESS);
  return Adopt(std::move(service));
}

bool QueryServiceStatus(SC_HANDLE handle, SERVICE_STATUS* status) {
  auto service = Lookup(handle, false);
  if (!service) return Fail(ERROR_INVALID_HANDLE);
  if (status == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if ((service->access & SERVICE_QUERY_STATUS) == 0) return Fail(ERROR_ACCESS_DENIED);
  std::lock_guard lock(service->connection->mutex);
  DWORD failure = 0;
  auto state = ReadState(*service, failure);
  if (!state) return Fail(failure);
  FillStatus(*state, status);
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool ControlService(SC_HANDLE handle, DWORD control, SERVICE_STATUS* status) {
  auto service = Lookup(handle, false);
  if (!service) return Fail(ERROR_INVALID_HANDLE);
  if (status == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (control != SERVICE_CONTROL_STOP) return Fail(ERROR_INVALID_SERVICE_CONTROL);
  if ((service->access & SERVICE_STOP) == 0) return Fail(ERROR_ACCESS_DENIED);
  std::lock_guard lock(service->connection->mutex);
  DWORD failure = 0;
  auto state = ReadState(*service, failure);
  if (!state) return Fail(failure);
  if (*state == SERVICE_STOPPED) {
    FillStatus(*state, status);
    return Fail(ERROR_SERVICE_NOT_ACTIVE);
  }
  if (!SendJob(*service, "StopUnit", failure)) return Fail(failure);
  state = ReadState(*service, failure);
  FillStatus(state.value_or(SERVICE_STOP_PENDING), status);
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool StartServiceA(SC_HANDLE handle, DWORD argc, const char** argv) {
  auto service = Lookup(handle, false);
  if (!service) return Fail(ERROR_INVALID_HANDLE);
  if (argc != 0 || argv != nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if ((service->access & SERVICE_START) == 0) return Fail(ERROR_ACCESS_DENIED);
  std::lock_guard lock(service->connection->mutex);
  DWORD failure = 0;
  auto state = ReadState(*service, failure);
  if (!state) return Fail(failure);
  // Only a stopped service can be started; a running or pending one is refused.
  if (*state != SERVICE_STOPPED) return Fail(ERROR_SERVICE_ALREADY_RUNNING);
  if (!SendJob(*service, "StartUnit", failure)) return Fail(failure);
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool CloseServiceHandle(SC_HANDLE handle) {
  std::shared_ptr<ServiceObject> object;
  {
    std::lock_guard lock(g_handlesMutex);
    auto it = g_handles.find(handle);
    if (it == g_handles.end()) return Fail(ERROR_INVALID_HANDLE);
    object = std::move(it->second);
    g_handles.erase(it);
  }
  // The bus connection closes with the last handle that uses it.
  object.reset();
  SetLastError(ERROR_SUCCESS);
  return true;
}

}  // namespace platform
