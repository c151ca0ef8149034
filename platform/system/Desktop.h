// Desktops: whether input can be switched to the user's desktop, from the login
// manager's view of the caller's session (systemd-logind on the system bus).
//
// The calls are reached through a loaded module, as the desktop switch looks them up
// by name: LoadDesktopModule() yields none when no login manager answers on the bus.
#pragma once

#include <memory>

#include "platform/base/WinTypes.h"

namespace platform {

struct DesktopObject;
using HDESK = DesktopObject*;
using BOOL = std::int32_t;

inline constexpr DWORD DESKTOP_SWITCHDESKTOP = 0x0100;

/// Opens a desktop of the session; only "Default" exists. Null with GetLastError() set
/// for another name (ERROR_FILE_NOT_FOUND).
HDESK OpenDesktopA(const char* name, DWORD flags, BOOL inherit, DWORD desiredAccess);

/// Fails (ERROR_ACCESS_DENIED) while the caller's session is locked or not the active
/// session of its seat; succeeds when the caller has no login session at all, and when
/// the session's state cannot be read (said once on the debugger output).
BOOL SwitchDesktop(HDESK desktop);

BOOL CloseDesktop(HDESK desktop);

/// The desktop calls as a module whose entry points are found by name.
class DesktopModule {
 public:
  virtual ~DesktopModule() = default;
  /// "OpenDesktopA", "SwitchDesktop" or "CloseDesktop"; null for any other name.
  virtual void* GetProcAddress(const char* name) const = 0;
};

/// The module when a login manager answers on the system bus; null otherwise.
std::unique_ptr<DesktopModule> LoadDesktopModule();

}  // namespace platform
