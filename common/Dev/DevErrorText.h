// The user-facing text of a device result code, in the run's language.
#pragma once

#include <cstdint>

/// Returns the English or Chinese text of `code` (after g_isEnglish). A code without a
/// text of its own comes back as "0x%x" in a buffer owned by the calling thread, valid
/// until that thread's next call.
const wchar_t* GetDevErrorText(std::uint32_t code);
