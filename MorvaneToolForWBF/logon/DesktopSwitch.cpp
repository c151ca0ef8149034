#include "MorvaneToolForWBF/logon/DesktopSwitch.h"

#include <memory>

#include "platform/system/Desktop.h"

using namespace platform;

namespace {

using OpenDesktopFn = HDESK (*)(const char*, DWORD, BOOL, DWORD);
using SwitchDesktopFn = BOOL (*)(HDESK);
using CloseDesktopFn = BOOL (*)(HDESK);

// Filled by the first call and only read afterwards; each load or lookup is tried once,
// whether it worked or not. Only one match worker calls this at a time.
struct DesktopEntryPoints {
  std::unique_ptr<DesktopModule> module;
  OpenDesktopFn openDesktop = nullptr;
  SwitchDesktopFn switchDesktop = nullptr;
  CloseDesktopFn closeDesktop = nullptr;
  bool triedModule = false;
  bool triedOpen = false;
  bool triedSwitch = false;
  bool triedClose = false;
};

DesktopEntryPoints g_desktop;

template <typename Fn>
void LookUpOnce(bool& tried, Fn& fn, const char* name) {
  if (tried) return;
  tried = true;
  fn = reinterpret_cast<Fn>(g_desktop.module->GetProcAddress(name));
}

}  // namespace

bool IsDefaultDesktopBlocked() {
  if (!g_desktop.triedModule) {
    g_desktop.triedModule = true;
    g_desktop.module = LoadDesktopModule();
  }
  if (!g_desktop.module) return false;

  LookUpOnce(g_desktop.triedOpen, g_desktop.openDesktop, "OpenDesktopA");
  LookUpOnce(g_desktop.triedClose, g_desktop.closeDesktop, "CloseDesktop");
  LookUpOnce(g_desktop.triedSwitch, g_desktop.switchDesktop, "SwitchDesktop");
  if (!g_desktop.openDesktop || !g_desktop.closeDesktop || !g_desktop.switchDesktop) return false;

  HDESK desktop = g_desktop.openDesktop("Default", 0, 0, DESKTOP_SWITCHDESKTOP);
  if (desktop == nullptr) return false;
  const bool switched = g_desktop.switchDesktop(desktop) != 0;
  g_desktop.closeDesktop(desktop);
  return !switched;
}
