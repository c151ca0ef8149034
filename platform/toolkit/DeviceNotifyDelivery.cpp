/*
 * Supplies the hooks that carry device notifications to windows and let device events be read on
 * Qt's event loop. On registration the window's alive token is taken; each notification is later
 * queued to the application object's thread, where token and registration are tested before the
 * window gets WM_DEVICECHANGE. The loop's watches and timers are handed out as shared handles, and
 * releasing the last copy of one stops it.
 */
#include "DeviceNotifyDelivery.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <mutex>

#include "WindowImplBase.h"
#include "common/Threads/HandOff.h"

namespace toolkit {

namespace {

// Qt objects behind the loop's handles; made, used and let go on the UI thread.
std::shared_ptr<void> WatchReadable(int fd, std::function<void()> readable) {
  // The notifier has no parent, so the returned handle alone keeps the watch going.
  auto* notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                   [readable = std::move(readable)] { readable(); });
  // Disabled at once, deleted later: the handle may be let go inside `readable`.
  return std::shared_ptr<void>(notifier, [](void* object) {
    auto* n = static_cast<QSocketNotifier*>(object);
    n->setEnabled(false);
    n->deleteLater();
  });
}

// `due` runs at most once, and only while the handle is held: releasing it earlier stops the
// timer. Deletion waits for the event loop, so the handle may also be released inside `due`.
std::shared_ptr<void> RunAfter(std::chrono::milliseconds delay, std::function<void()> due) {
  auto* timer = new QTimer();
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, timer, [due = std::move(due)] { due(); });
  timer->start(delay);
  return std::shared_ptr<void>(timer, [](void* object) {
    auto* t = static_cast<QTimer*>(object);
    t->stop();
    t->deleteLater();
  });
}

// The UI thread's event loop, for reading the key daemon's events without a thread.
platform::DeviceEventLoop UiThreadLoop() {
  platform::DeviceEventLoop loop;
  loop.watch = WatchReadable;
  loop.after = RunAfter;
  // Queued even when the caller is already on the UI thread, so the work never runs inside this
  // call; without an application object it is dropped.
  loop.post = [](std::function<void()> work) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
      QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    }
  };
  loop.onLoopThread = [] {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
  };
  return loop;
}

}  // namespace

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
      // The shared token keeps its flag readable after the window is gone, so it is tested before
      // the raw recipient pointer is used.
      if (!alive || !*alive || !notification->IsLive()) return;
      auto* window = static_cast<WindowImplBase*>(notification->Recipient());
      window->SendMessage(WM_DEVICECHANGE, notification->Event(),
                          reinterpret_cast<LPARAM>(notification->Broadcast()));
    });
    QMetaObject::invokeMethod(
        app, [posted = std::move(posted)] { posted.Run(); }, Qt::QueuedConnection);
  };
  hooks.loop = UiThreadLoop();
  return hooks;
}

void InstallDeviceNotifyDelivery() {
  static std::once_flag once;
  std::call_once(once, [] { platform::SetDeviceNotifyHooks(DeviceNotifyDeliveryHooks()); });
}

}  // namespace toolkit
