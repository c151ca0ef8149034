// Handing work from worker threads to the UI thread.
#pragma once

#include <functional>

#include "WinTypes.h"

namespace toolkit {

// Runs `work` on the UI thread later, in posting order. With a context window, the work
// is dropped if that window has been closed or destroyed by the time it would run. The
// context is read on the calling thread, so a worker that may outlive its window posts
// through a UiPoster taken on the UI thread instead.
void PostToUiThread(HWND context, std::function<void()> work);

// True on the thread that runs the windows.
bool IsUiThread();

}  // namespace toolkit
