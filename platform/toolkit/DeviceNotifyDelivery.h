// Brings device notifications to windows: the system's notification hook posts each one
// to the UI thread, where it becomes WM_DEVICECHANGE through the window's HandleMessage.
#pragma once

#include "platform/system/DeviceNotify.h"

namespace toolkit {

// The hooks the toolkit installs: a registration's recipient is a window handle whose
// liveness is taken at registration (on the UI thread); a notification reaches the
// window only while both the registration and the window are alive. The key daemon's
// events are read on the UI thread's event loop, so a window's registration starts no
// thread.
platform::DeviceNotifyHooks DeviceNotifyDeliveryHooks();

// Installs those hooks once per process; called as the first window is made.
void InstallDeviceNotifyDelivery();

}  // namespace toolkit
