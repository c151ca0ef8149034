// The touch-by-touch register loop of an encryption-fingerprint enrolment, which the
// window's worker and the command line both run; each front-end shows its progress
// through a small sink.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "common/SkfAbi/SkfApi.h"

class CFPDev;

namespace core {

/// What an enrolment reports while it runs. Called on the thread that runs the loop.
class CryptoEnrolSink {
 public:
  virtual ~CryptoEnrolSink() = default;
  /// A touch was accepted: `samples` of `enrollCount`.
  virtual void TouchAccepted(std::uint32_t samples, std::uint32_t enrollCount) = 0;
  /// The finger left the sensor after an accepted touch.
  virtual void FingerLifted() {}
  /// The key refused a touch or a status call with `rc` (a poor image, a finger that
  /// stayed on, a key that is gone). Answers whether the enrolment goes on; by default
  /// it does, and the touch is asked for again until its time is up.
  virtual bool GoOnAfter(std::uint32_t /*rc*/) { return true; }
};

enum class CryptoEnrolEnd {
  Enrolled,    // every touch counted and the key holds the record
  TimedOut,    // one touch did not come in time; `code` is the stop's result
  Incomplete,  // every touch counted, yet the key does not hold the record
  Cancelled,   // `running` was cleared
  Failed,      // the sink ended it after the key's refusal `code`
};

struct CryptoEnrolResult {
  CryptoEnrolEnd end = CryptoEnrolEnd::Cancelled;
  std::uint32_t code = 0;
};

/// Registers `record` touch by touch on the connected `session` until `enrollCount`
/// touches are accepted, one touch takes `touchTimeout` or longer (counted from
/// `firstAttemptStart`, then from each accepted touch), `running` clears or the sink
/// ends it. Between touches it waits for the finger to lift. Every end but success
/// leaves the key's enrolment stopped.
CryptoEnrolResult RunCryptoEnrolment(CFPDev& session, const FP_RECORD& record,
                                     std::uint32_t enrollCount, const std::atomic<bool>& running,
                                     std::chrono::milliseconds touchTimeout,
                                     std::chrono::steady_clock::time_point firstAttemptStart,
                                     CryptoEnrolSink& sink);

}  // namespace core
