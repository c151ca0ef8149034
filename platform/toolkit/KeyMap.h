// Translation between Qt key codes and virtual-key codes.
#pragma once

#include "WinTypes.h"

namespace toolkit {

// Every key has a code: printable keys get the code a US keyboard reports for them (a
// shifted symbol such as "!" reports its digit, '1'), keypad keys (`keypad` true) their
// keypad codes, and keys without a code of their own VK_UNKNOWN_KEY. Never 0, so every
// key-down reaches the window's handler and no key slips past a pending chord.
WPARAM VirtualKeyFromQt(int qtKey, bool keypad = false);
// The Qt key of a virtual-key code (the unshifted key where several share the code);
// 0 for codes without one.
int QtKeyFromVirtualKey(WPARAM vk);

}  // namespace toolkit
