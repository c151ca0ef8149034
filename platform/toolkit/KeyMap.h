// Translation between Qt key codes and virtual-key codes.
#pragma once

#include "WinTypes.h"

namespace toolkit {

// 0 for keys without a virtual-key code of interest.
WPARAM VirtualKeyFromQt(int qtKey);
int QtKeyFromVirtualKey(WPARAM vk);

}  // namespace toolkit
