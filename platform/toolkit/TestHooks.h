// Hooks and drivers for tests that run windows offscreen.
#pragma once

#include <functional>
#include <string>

#include "WinTypes.h"

class QObject;

namespace toolkit {

class CControlUI;

// Called with each window as its modal run starts (after it is shown); the hook may
// answer it, for example by driving keys or calling Close. Empty to remove.
void SetModalHook(std::function<void(WindowImplBase&)> hook);

// Replaces the error box shown before a failed layout ends the process (the process
// still ends with exit code 1). Empty to restore the box.
void SetErrorBoxHook(
    std::function<void(const std::wstring& text, const std::wstring& caption)> hook);

// Sees each event the toolkit hands to assistive technology (the object and the
// QAccessible::Event value), also where no accessibility bridge is active, as offscreen.
// Empty to remove.
void SetAccessibilityEventHook(std::function<void(QObject* object, int event)> hook);

namespace testing {

// Presses and releases a key in the window as the user would: the key goes to the
// widget that holds the window's keyboard focus. `text` is the typed text, if any
// (e.g. L"a"); ctrl/shift add the modifiers to the event.
void PressKey(WindowImplBase& window, WPARAM vk, const std::wstring& text = L"", bool ctrl = false,
              bool shift = false);
// The same for a key given by its Qt key code (Qt::Key_*), as the platform reports it:
// Ctrl+Shift+1 arrives as Qt::Key_Exclam with text "!", keypad keys with `keypad` set.
void PressQtKey(WindowImplBase& window, int qtKey, const std::wstring& text = L"",
                bool ctrl = false, bool shift = false, bool keypad = false);
// Types text character by character (each as a key press).
void TypeText(WindowImplBase& window, const std::wstring& text);
// Left click (press and release) in the middle of a control.
void Click(CControlUI* control);
// Right-button press and release in the middle of a control.
void RightClick(CControlUI* control);
// Mouse press at a window position (client coordinates), with an optional drag to
// another position, then release.
void DragWindow(WindowImplBase& window, POINT from, POINT to);
// Double click at a window position (client coordinates).
void DoubleClickAt(WindowImplBase& window, POINT at);
// Runs pending UI work (posted tasks, close requests, deferred layout).
void ProcessEvents();

}  // namespace testing

}  // namespace toolkit
