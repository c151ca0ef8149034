// Test seam of the sensor commands: lets a test see, or spoil, each command frame just
// before it is sent, to check its bytes or to make the key answer with an error status.
#pragma once

#include <functional>

#include "MorvaneToolForWBF/wbf/SensorControl.h"

using SensorFrameHook = std::function<void(SensorFrame&)>;

// Not thread-safe: set it while no sensor command runs; an empty hook removes it.
void SetSensorCommandHookForTest(SensorFrameHook hook);
