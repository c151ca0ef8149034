#include "vkey/panel/PostToUi.h"

#include <QMetaObject>
#include <utility>

#include "common/Threads/HandOff.h"

namespace vkey::panel {

void postToUi(QObject* receiver, std::function<void()> work) {
  QMetaObject::invokeMethod(
      receiver, [posted = handoff::PostedWork(nullptr, std::move(work))] { posted.Run(); },
      Qt::QueuedConnection);
}

}  // namespace vkey::panel
