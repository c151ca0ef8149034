// The debugger output: standard error, and the journal when one runs on this host.
#pragma once

namespace platform {

/// Writes the text as it is (a line carries its own line feed), as UTF-8.
void OutputDebugStringW(const wchar_t* text);

}  // namespace platform
