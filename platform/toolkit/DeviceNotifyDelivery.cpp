#include "DeviceNotifyDelivery.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <mutex>

#include "WindowImplBase.h"
#include "common/Threads/HandOff.h"

namespace toolkit {

platform::DeviceNotifyHooks DeviceNotifyDeliveryHooks() {
  platform::DeviceNotifyHooks hooks;
  hooks.attach = [](void* recipient) -> std::shared_ptr<const void> {
    auto* window = static_cast<WindowImplBase*>(recipient);
    return window ? window->AliveToken() : nullptr;
  };
  hooks.deliver = [](std::shared_ptr<const platform::DeviceNotification> notification) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !notification) return;
    ::handoff::PostedWork posted(nullptr, [notification = std::move(notification)] {
      // Checked here, on the UI thread that unregisters and destroys windows.
      auto alive = std::static_pointer_cast<const bool>(notification->RecipientToken());
      if (!alive || !*alive || !notification->IsLive()) return;
      auto* window = static_cast<WindowImplBase*>(notification->Recipient());
      window->SendMessage(WM_DEVICECHANGE, notification->Event(),
                          reinterpret_cast<LPARAM>(notification->Broadcast()));
    });
    QMetaObject::invokeMethod(
        app, [posted = std::move(posted)] { posted.Run(); }, Qt::QueuedConnection);
  };
  return hooks;
}

void InstallDeviceNotifyDelivery() {
  static std::once_flag once;
  std::call_once(once, [] { platform::SetDeviceNotifyHooks(DeviceNotifyDeliveryHooks()); });
}

}  // namespace toolkit
