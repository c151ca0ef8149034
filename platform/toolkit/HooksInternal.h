// The hooks that tests install into the toolkit, as the toolkit reads them. The
// setters live in the test-only library (TestHooks.h); the product only reads.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "WinTypes.h"

class QObject;

namespace toolkit {

struct HookSlots {
  std::mutex mutex;
  std::function<void(WindowImplBase&)> modal;
  std::function<void(const std::wstring&, const std::wstring&)> errorBox;
  std::function<void(QObject*, int)> accessibilityEvent;
};

// The one set of slots of the process; every access holds its mutex.
HookSlots& Hooks();

std::function<void(WindowImplBase&)> CurrentModalHook();
std::function<void(QObject*, int)> CurrentAccessibilityEventHook();
// Shows the layout failure box (or hands it to the hook), then ends the process with 1.
[[noreturn]] void FailLayoutAndExit();

}  // namespace toolkit
