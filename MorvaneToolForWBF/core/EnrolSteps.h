// Steps of an encryption-fingerprint enrolment that the window's worker and the command
// line share: the touch count and the record as the key reports them, the pause after a
// call that failed at once, and the wait for the finger to leave the sensor.
#pragma once

#include <atomic>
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

enum class LiftWait {
  Lifted,     // the sensor reports no finger
  Cancelled,  // `running` was cleared
  OutOfTime,  // the deadline passed with the finger still there or no answer
  Failed,     // the status call failed and `endOnFailure` was given
};

/// Asks the sensor until the finger is gone, `running` clears or `deadline` passes. The
/// key's status call waits briefly while a finger rests. A failing status call ends
/// the wait when `endOnFailure` (its code in `*failure`), else it is asked again after
/// a pause.
LiftWait WaitForLift(CFPDev& session, const std::atomic<bool>& running,
                     EnrolClock::time_point deadline, bool endOnFailure,
                     std::uint32_t* failure = nullptr);

}  // namespace core
