#include "UiThread.h"

#include <QCoreApplication>
#include <QThread>

#include "HandOff.h"
#include "WindowImplBase.h"

namespace toolkit {

void PostToUiThread(HWND context, std::function<void()> work) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !work) return;
  std::shared_ptr<const bool> alive = context ? context->AliveToken() : nullptr;
  auto box = std::make_shared<std::function<void()>>(std::move(work));
  handoff::Release(box.get());
  QMetaObject::invokeMethod(
      app,
      [alive = std::move(alive), box] {
        handoff::Acquire(box.get());
        if (alive && !*alive) return;
        (*box)();
      },
      Qt::QueuedConnection);
}

bool IsUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace toolkit
