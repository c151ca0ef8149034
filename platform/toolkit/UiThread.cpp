/*
 * Queues work for the Qt application's thread through its event loop and tells whether the caller
 * is already on that thread.
 */
#include "UiThread.h"

#include <QCoreApplication>
#include <QThread>

#include "WindowImplBase.h"
#include "common/Threads/HandOff.h"

namespace toolkit {

void PostToUiThread(HWND context, std::function<void()> work) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !work) return;
  std::shared_ptr<const bool> alive = context ? context->AliveToken() : nullptr;
  // Queued even when called on the UI thread, so the work never runs inside this call.
  QMetaObject::invokeMethod(
      app, [posted = ::handoff::PostedWork(std::move(alive), std::move(work))] { posted.Run(); },
      Qt::QueuedConnection);
}

bool IsUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace toolkit
