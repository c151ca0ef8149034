// Whether the interactive desktop can be made the input desktop.
#pragma once

/// True exactly when the desktop "Default" was opened and switching input to it was
/// refused (for instance while the session is locked); false in every other case,
/// including when the desktop module is unavailable. The module and its entry points
/// are looked up once, at the first call.
bool IsDefaultDesktopBlocked();
