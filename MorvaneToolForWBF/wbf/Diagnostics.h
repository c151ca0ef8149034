// Diagnostic lines of the login-fingerprint operations: standard output, C formatting,
// flushed at once so they interleave correctly with other output.
#pragma once

__attribute__((format(printf, 1, 2))) void WbfDiag(const char* format, ...);
