// Restart of the biometric service at start-up.
#pragma once

#include <chrono>
#include <functional>

/// Stops the biometric service when it runs, starts it, and waits until it runs: at
/// most ten polls for the stop and ten for the start, each after a 200 ms wait. True
/// when the service was seen running at the end. Writes "[tn_tool]" lines to the debug
/// output (standard error, and the journal when one runs); shows nothing.
bool RestartBiometricService();

/// Replaces the wait before each poll (tests shorten it or drive the service from it);
/// an empty function restores the real 200 ms sleep.
void SetServicePollWaitForTest(std::function<void(std::chrono::milliseconds)> wait);
