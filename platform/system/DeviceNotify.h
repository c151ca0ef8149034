// Device-interface notifications for windows, fed by the software key's event stream.
//
// A window registers with its handle as an opaque recipient and a device-interface
// filter; when a key of the watched class arrives or is removed, the installed delivery
// hook is handed a DeviceNotification carrying WM_DEVICECHANGE's event code and a
// broadcast with the key's device-interface name. The window toolkit installs the hook
// (it posts to the UI thread and calls the window there), so this module knows nothing
// of windows or threads of the user interface.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"
#include "platform/system/DeviceEventLoop.h"

namespace platform {

using HANDLE = void*;

struct DeviceNotifyRegistration;
// Null when a registration failed.
using HDEVNOTIFY = DeviceNotifyRegistration*;

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
  bool operator==(const GUID&) const = default;
};

// The class every key's device interface belongs to:
// {A4304971-5FE6-4A35-8223-550C7F9C8F0E}.
inline constexpr GUID kKeyInterfaceClass = {
    0xA4304971, 0x5FE6, 0x4A35, {0x82, 0x23, 0x55, 0x0C, 0x7F, 0x9C, 0x8F, 0x0E}};

inline constexpr DWORD DBT_DEVICEARRIVAL = 0x8000;
inline constexpr DWORD DBT_DEVICEREMOVECOMPLETE = 0x8004;
inline constexpr DWORD DBT_DEVTYP_DEVICEINTERFACE = 5;

inline constexpr DWORD DEVICE_NOTIFY_WINDOW_HANDLE = 0x0;
inline constexpr DWORD DEVICE_NOTIFY_ALL_INTERFACE_CLASSES = 0x4;

struct DEV_BROADCAST_HDR {
  DWORD dbch_size;
  DWORD dbch_devicetype;
  DWORD dbch_reserved;
};

// A broadcast ends with the zero-terminated name; dbcc_size covers all of it. As a
// filter only the fixed part is read.
struct DEV_BROADCAST_DEVICEINTERFACE_W {
  DWORD dbcc_size;
  DWORD dbcc_devicetype;
  DWORD dbcc_reserved;
  GUID dbcc_classguid;
  wchar_t dbcc_name[1];
};

/// Registers `recipient` (a window handle, opaque here) for the events that `filter`
/// selects: a DEV_BROADCAST_DEVICEINTERFACE_W of at least its own size, device type 5,
/// and the interface class to watch (any class with DEVICE_NOTIFY_ALL_INTERFACE_CLASSES
/// in `flags`). Null with GetLastError() set on a bad argument: ERROR_INVALID_HANDLE for
/// a null recipient, ERROR_INVALID_PARAMETER for a bad filter or flags.
///
/// The first registration starts the one watcher of the process, on the hooks' loop or
/// on a thread of its own; it follows the key daemon's events and subscribes again on
/// its own when the daemon goes and comes back.
HDEVNOTIFY RegisterDeviceNotificationW(HANDLE recipient, const void* filter, DWORD flags);

/// Ends a registration. When it returns, no delivery for it is running or will start
/// (a delivery already posted elsewhere checks DeviceNotification::IsLive). The last
/// registration stops the watcher. False with ERROR_INVALID_HANDLE for a handle
/// that is not a live registration.
bool UnregisterDeviceNotification(HDEVNOTIFY handle);

/// One event for one registered recipient.
class DeviceNotification {
 public:
  DeviceNotification(void* recipient, std::shared_ptr<const void> recipientToken,
                     std::shared_ptr<const std::atomic<bool>> live, DWORD event,
                     const GUID& interfaceClass, const std::wstring& name);

  void* Recipient() const { return recipient_; }
  /// What the attach hook returned for the recipient at registration (for instance
  /// the window's liveness).
  const std::shared_ptr<const void>& RecipientToken() const { return token_; }
  /// False once the registration has been ended.
  bool IsLive() const { return live_->load(std::memory_order_acquire); }
  /// DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE: WM_DEVICECHANGE's wParam.
  DWORD Event() const { return event_; }
  /// The broadcast for WM_DEVICECHANGE's lParam; valid as long as this object.
  const DEV_BROADCAST_DEVICEINTERFACE_W* Broadcast() const;

 private:
  void* recipient_;
  std::shared_ptr<const void> token_;
  std::shared_ptr<const std::atomic<bool>> live_;
  DWORD event_;
  std::vector<std::uint32_t> storage_;  // the broadcast, suitably aligned
};

struct DeviceNotifyHooks {
  /// Runs in RegisterDeviceNotificationW on the caller's thread; what it returns
  /// travels with each notification for that registration. May be empty.
  std::function<std::shared_ptr<const void>(void* recipient)> attach;
  /// Runs where the events are read (the watcher thread, or the loop below) while the
  /// registration is live; must return quickly (hand the notification on) and may end
  /// registrations, not make new ones.
  std::function<void(std::shared_ptr<const DeviceNotification>)> deliver;
  /// When usable, the events are read on this loop instead of a thread of their own,
  /// for the watchers started by registrations made on the loop's thread.
  DeviceEventLoop loop;
};

/// Installs the hooks; registrations made before keep the token they got then.
void SetDeviceNotifyHooks(DeviceNotifyHooks hooks);

/// The socket of the key daemon to follow; empty means the daemon's usual place
/// (VKEY_SOCKET or the default). Takes effect when the watcher next (re)connects.
void SetDeviceNotifySocketForTest(const std::string& socketPath);

}  // namespace platform
