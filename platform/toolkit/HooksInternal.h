// Access to the test hooks from inside the toolkit.
#pragma once

#include <functional>
#include <string>

#include "WinTypes.h"

class QObject;

namespace toolkit {

std::function<void(WindowImplBase&)> CurrentModalHook();
std::function<void(QObject*, int)> CurrentAccessibilityEventHook();
// Shows the layout failure box (or hands it to the hook), then ends the process with 1.
[[noreturn]] void FailLayoutAndExit();

}  // namespace toolkit
