// How the authentication window ends the whole program. Tests replace the ending to
// observe it; a program may replace it to release what it holds before ending.
#pragma once

#include <functional>

namespace logon {

/// Ends the process with `code` through the current ending: by default the output is
/// flushed and the process ends at once, without running static destructors, since
/// windows and other threads may still exist. A replaced ending may return.
void EndProcess(int code);

/// Replaces the ending; an empty function restores the default.
void SetProcessEnding(std::function<void(int code)> ending);

}  // namespace logon
