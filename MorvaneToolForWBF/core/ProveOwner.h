// The owner proves themselves to the key: a PIN attempt, or a finger-match loop that
// reports through a sink. The authentication window, the command line and the age
// plugin all run these and differ only in what they show and when they give up.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string_view>

#include "MorvaneToolForWBF/core/KeyAnswers.h"

class CFPDev;

namespace core {

enum class PinProofEnd {
  Proven,
  BadLength,      // outside 6 to 16 characters: the key was not asked
  ConnectFailed,  // no key could be connected (`code`); the session is left disconnected
  WrongPin,       // `triesLeft` tries remain
  Locked,
  DeviceError,  // any other answer (`code`)
};

struct PinProof {
  PinProofEnd end = PinProofEnd::DeviceError;
  std::uint32_t code = 0;
  unsigned triesLeft = 0;
};

/// Checks the length of `pin` in characters, connects the session when needed and lets
/// the key verify it.
PinProof AttemptPin(CFPDev& session, std::wstring_view pin);
/// The same for a PIN in UTF-8; its wide copy wipes itself.
PinProof AttemptPin(CFPDev& session, std::string_view pin);

/// What a finger-match loop reports while it runs; called on the loop's thread.
class FingerMatchSink {
 public:
  virtual ~FingerMatchSink() = default;
  /// Before each match call: false ends the loop as Cancelled.
  virtual bool BeforeMatch() { return true; }
  /// The key answered `rc` (sorted as `answer`) without a match, before the deadline.
  /// Answers whether to ask again; by default only while no finger came yet.
  virtual bool GoOnAfter(KeyAnswer answer, std::uint32_t /*rc*/) {
    return answer == KeyAnswer::NoFingerYet;
  }
  /// Waits up to `duration` between calls; answers whether the loop goes on. By default
  /// it sleeps.
  virtual bool Pause(std::chrono::milliseconds duration);
};

enum class FingerProofEnd {
  Proven,
  NoTouch,      // no finger came before the deadline
  NotMatched,   // no stored finger matched (or the key counted it as a wrong proof)
  NotBound,     // a finger matched that is not bound for encryption
  Locked,       // the key's user PIN is locked
  Cancelled,    // `running` cleared, or the sink ended the loop before a call
  DeviceError,  // any other answer (`code`)
};

struct FingerProof {
  FingerProofEnd end = FingerProofEnd::Cancelled;
  std::uint32_t code = 0;  // the key's last answer
};

/// Asks the key to match a finger until one matches, the deadline passes while no finger
/// comes, `running` clears, or the sink declines to go on after an answer (the end then
/// follows that answer). A call that answered at once is followed by a short pause, so
/// that a key that does not wait for a touch keeps no core busy.
FingerProof RunFingerMatch(CFPDev& session, const std::atomic<bool>& running,
                           std::chrono::steady_clock::time_point deadline, FingerMatchSink& sink);

}  // namespace core
