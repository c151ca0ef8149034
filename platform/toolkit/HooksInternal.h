// Access to the test hooks from inside the toolkit.
#pragma once

#include <functional>
#include <string>

#include "WinTypes.h"

namespace toolkit {

std::function<void(WindowImplBase&)> CurrentModalHook();
// Shows the layout failure box (or hands it to the hook), then ends the process with 1.
[[noreturn]] void FailLayoutAndExit();

}  // namespace toolkit
