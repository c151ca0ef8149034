// Handing work from worker threads to the UI thread.
#pragma once

#include <functional>

#include "WinTypes.h"

namespace toolkit {

// Runs `work` on the UI thread later, in posting order. With a context window, the work
// is dropped if that window has been closed or destroyed by the time it would run. Safe
// to call from any thread while the context object exists.
void PostToUiThread(HWND context, std::function<void()> work);

// True on the thread that runs the windows.
bool IsUiThread();

}  // namespace toolkit
