#include "UiPoster.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "WindowImplBase.h"
#include "common/Threads/HandOff.h"

namespace toolkit {

UiPoster::UiPoster(WindowImplBase& window) : window_(&window), alive_(window.AliveToken()) {}

void UiPoster::Post(std::function<void()> work) const {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !work || !alive_) return;
  QMetaObject::invokeMethod(
      app, [posted = ::handoff::PostedWork(alive_, std::move(work))] { posted.Run(); },
      Qt::QueuedConnection);
}

void UiPoster::Close(UINT code) const {
  WindowImplBase* window = window_;
  Post([window, code] { window->HandleCloseRequest(code); });
}

void UiPoster::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) const {
  WindowImplBase* window = window_;
  Post([window, uMsg, wParam, lParam] { window->SendMessage(uMsg, wParam, lParam); });
}

}  // namespace toolkit
