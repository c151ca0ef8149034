// Steps of an encryption-fingerprint enrolment that the window's worker and the command
// line share: the touch count and the record as the key reports them, and the pause after
// a call that failed at once.
#pragma once

#include <chrono>
#include <cstdint>

class CFPDev;

namespace core {

using EnrolClock = std::chrono::steady_clock;

/// The number of touches the key's enrolment needs, read from the key now (connected
/// session); 0 when the key does not answer.
std::uint32_t ReadEnrollCount(CFPDev& session);

/// Whether the key lists a record with `id`; true when the list cannot be read, so that
/// only a key that answers without the record counts as missing it.
bool KeyHoldsRecord(CFPDev& session, std::uint32_t id);

/// A device call that failed faster than this did not wait for a finger (the key is
/// gone, or the library answers at once); the next call then waits a little first, so
/// that a key pulled out does not keep a core busy.
inline constexpr auto kQuickAnswer = std::chrono::milliseconds(20);
inline constexpr auto kFailedCallPause = std::chrono::milliseconds(100);

/// Sleeps kFailedCallPause when a failed call that began at `callStart` answered
/// quicker than kQuickAnswer.
void PauseAfterQuickFailure(EnrolClock::time_point callStart);

}  // namespace core
