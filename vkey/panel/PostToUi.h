// Hands work from the panel's threads to the window's thread through Qt's event queue.
#pragma once

#include <QObject>
#include <functional>

namespace vkey::panel {

// Runs `work` on `receiver`'s thread; dropped if `receiver` is destroyed first. What the
// caller wrote before posting is visible to `work` (and ThreadSanitizer is told so:
// Qt orders the hand-off with its own lock, which it cannot see).
void postToUi(QObject* receiver, std::function<void()> work);

}  // namespace vkey::panel
