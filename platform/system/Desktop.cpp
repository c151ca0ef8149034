#include "platform/system/Desktop.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/base/LastError.h"
#include "platform/system/DebugOutput.h"
#include "platform/system/SdBus.h"

namespace platform {

struct DesktopObject {
  std::string sessionPath;  // empty: the caller has no login session
};

namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kManagerInterface = "org.freedesktop.login1.Manager";
constexpr const char* kSessionInterface = "org.freedesktop.login1.Session";
constexpr const char* kUserInterface = "org.freedesktop.login1.User";

// One connection to the system bus for every desktop call, opened again when the bus
// address changes (tests point DBUS_SYSTEM_BUS_ADDRESS at buses of their own).
class SystemBus {
 public:
  // Runs `use` with the connection (null when there is no system bus).
  template <typename Use>
  auto With(Use use) {
    std::lock_guard lock(mutex_);
    const char* env = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const std::string address = env ? env : "";
    // Also again after the bus dropped the connection (the bus daemon restarted).
    if (!bus_ || address != address_ || sd_bus_is_open(bus_.get()) <= 0) {
      bus_ = sdbus::Open(sdbus::Which::System);
      address_ = address;
    }
    return use(bus_.get());
  }

 private:
  std::mutex mutex_;
  sdbus::BusPtr bus_;
  std::string address_;
};

SystemBus& Bus() {
  static SystemBus bus;
  return bus;
}

std::mutex g_handlesMutex;
std::unordered_map<HDESK, std::unique_ptr<DesktopObject>> g_handles;

// A session path counts only when the session answers for itself.
bool SessionAnswers(sd_bus* bus, const std::string& path) {
  sdbus::Error error;
  return sdbus::GetBoolProperty(bus, kLogind, path.c_str(), kSessionInterface, "Active", error)
      .has_value();
}

std::optional<std::string> SessionOfThisProcess(sd_bus* bus) {
  sdbus::Error error;
  auto path = sdbus::CallForPath(bus, kLogind, kLogindPath, kManagerInterface, "GetSessionByPID",
                                 error, "u", static_cast<uint32_t>(::getpid()));
  if (path && SessionAnswers(bus, *path)) return path;
  return std::nullopt;
}

std::optional<std::string> SessionNamedByEnvironment(sd_bus* bus) {
  const char* id = std::getenv("XDG_SESSION_ID");
  if (id == nullptr || *id == '\0') return std::nullopt;
  sdbus::Error error;
  auto path = sdbus::CallForPath(bus, kLogind, kLogindPath, kManagerInterface, "GetSession", error,
                                 "s", id);
  if (path && SessionAnswers(bus, *path)) return path;
  return std::nullopt;
}

// The user's display session: the graphical session logind picks for the user.
std::optional<std::string> DisplaySessionOfUser(sd_bus* bus) {
  sdbus::Error error;
  auto userPath = sdbus::CallForPath(bus, kLogind, kLogindPath, kManagerInterface, "GetUser", error,
                                     "u", static_cast<uint32_t>(::getuid()));
  if (!userPath) return std::nullopt;
  sd_bus_message* raw = nullptr;
  sdbus::Error propertyError;
  if (sd_bus_get_property(bus, kLogind, userPath->c_str(), kUserInterface, "Display",
                          propertyError.get(), &raw, "(so)") < 0) {
    return std::nullopt;
  }
  sdbus::MessagePtr reply(raw);
  const char* id = nullptr;
  const char* path = nullptr;
  if (sd_bus_message_read(reply.get(), "(so)", &id, &path) < 0 || path == nullptr ||
      std::strcmp(path, "/") == 0) {
    return std::nullopt;
  }
  std::string session(path);
  if (SessionAnswers(bus, session)) return session;
  return std::nullopt;
}

std::string ResolveSession(sd_bus* bus) {
  if (bus == nullptr) return {};
  if (auto path = SessionOfThisProcess(bus)) return *path;
  if (auto path = SessionNamedByEnvironment(bus)) return *path;
  if (auto path = DisplaySessionOfUser(bus)) return *path;
  return {};
}

void ReportUnreadableStateOnce() {
  static std::atomic<bool> reported{false};
  if (reported.exchange(true)) return;
  OutputDebugStringW(
      L"desktop: the login manager did not report the session's lock state; the desktop "
      L"counts as usable\n");
}

class LogindDesktopModule : public DesktopModule {
 public:
  void* GetProcAddress(const char* name) const override {
    if (name == nullptr) return nullptr;
    if (std::strcmp(name, "OpenDesktopA") == 0) return reinterpret_cast<void*>(&OpenDesktopA);
    if (std::strcmp(name, "SwitchDesktop") == 0) return reinterpret_cast<void*>(&SwitchDesktop);
    if (std::strcmp(name, "CloseDesktop") == 0) return reinterpret_cast<void*>(&CloseDesktop);
    return nullptr;
  }
};

}  // namespace

HDESK OpenDesktopA(const char* name, DWORD /*flags*/, BOOL /*inherit*/, DWORD /*desiredAccess*/) {
  // Each login session has one desktop for its user.
  if (name == nullptr || std::strcmp(name, "Default") != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  auto desktop = std::make_unique<DesktopObject>();
  desktop->sessionPath = Bus().With([](sd_bus* bus) { return ResolveSession(bus); });
  HDESK handle = desktop.get();
  {
    std::lock_guard lock(g_handlesMutex);
    g_handles.emplace(handle, std::move(desktop));
  }
  SetLastError(ERROR_SUCCESS);
  return handle;
}

BOOL SwitchDesktop(HDESK desktop) {
  std::string sessionPath;
  {
    std::lock_guard lock(g_handlesMutex);
    auto it = g_handles.find(desktop);
    if (it == g_handles.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    sessionPath = it->second->sessionPath;
  }
  // Nothing locks a process outside any login session.
  if (sessionPath.empty()) {
    SetLastError(ERROR_SUCCESS);
    return 1;
  }
  const bool usable = Bus().With([&](sd_bus* bus) {
    std::optional<bool> locked, active;
    if (bus != nullptr) {
      sdbus::Error lockedError, activeError;
      locked = sdbus::GetBoolProperty(bus, kLogind, sessionPath.c_str(), kSessionInterface,
                                      "LockedHint", lockedError);
      active = sdbus::GetBoolProperty(bus, kLogind, sessionPath.c_str(), kSessionInterface,
                                      "Active", activeError);
    }
    // Only a session known to be locked or in the background blocks: a state that cannot
    // be read (logind restarting, a bus error) counts as usable, as an unresolved session
    // does, so that a passing fault never ends an authentication.
    if (!locked || !active) ReportUnreadableStateOnce();
    return !locked.value_or(false) && active.value_or(true);
  });
  SetLastError(usable ? ERROR_SUCCESS : ERROR_ACCESS_DENIED);
  return usable ? 1 : 0;
}

BOOL CloseDesktop(HDESK desktop) {
  std::lock_guard lock(g_handlesMutex);
  if (g_handles.erase(desktop) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  return 1;
}

std::unique_ptr<DesktopModule> LoadDesktopModule() {
  const bool logindAnswers =
      Bus().With([](sd_bus* bus) { return bus != nullptr && sdbus::HasOwner(bus, kLogind); });
  if (!logindAnswers) return nullptr;
  return std::make_unique<LogindDesktopModule>();
}

}  // namespace platform
