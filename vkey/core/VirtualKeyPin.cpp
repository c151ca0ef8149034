// The user PIN: info, verify and change, with a retry counter lowered on disk before
// the PIN is checked.

#include "common/Secrets/Wipe.h"
#include "vkey/core/KeyState.h"
#include "vkey/core/VirtualKey.h"
#include "vkey/core/VirtualKeyInternal.h"

namespace vkey {

uint32_t VirtualKey::GetPinInfo(PinInfo* info) const {
  std::lock_guard lock(mutex_);
  info->maxRetries = kPinMaxRetries;
  info->remainingRetries = state_->pinRetries;
  info->isDefault = state_->pinDefault;
  return SAR_OK;
}

uint32_t VirtualKey::VerifyPin(std::string_view pin, uint32_t* retriesLeft) {
  return SpendPinAttempt(pin, nullptr, retriesLeft);
}

uint32_t VirtualKey::ChangePin(std::string_view oldPin, std::string_view newPin,
                               uint32_t* retriesLeft) {
  if (!AcceptableNewPin(newPin)) {
    std::lock_guard lock(mutex_);
    if (retriesLeft) *retriesLeft = state_->pinRetries;
    return SAR_PIN_LEN_RANGE;
  }
  return SpendPinAttempt(oldPin, &newPin, retriesLeft);
}

uint32_t VirtualKey::SpendPinAttempt(std::string_view pin, const std::string_view* newPin,
                                     uint32_t* retriesLeft) {
  return SpendAttempt(
      pin, &KeyState::pinRetries, &KeyState::pin, kPinMaxRetries, newPin,
      [newPin](KeyState& next, const PinHash& replacement) {
        next.matchFailures = 0;
        if (newPin) {
          next.pin = replacement;
          next.pinDefault = false;
        }
      },
      retriesLeft);
}

uint32_t VirtualKey::SpendAttempt(std::string_view pin, uint32_t KeyState::*retries,
                                  PinHash KeyState::*stored, uint32_t maxRetries,
                                  const std::string_view* replacement,
                                  const std::function<void(KeyState&, const PinHash&)>& onMatch,
                                  uint32_t* retriesLeft) {
  uint32_t ignored = 0;
  uint32_t& left = retriesLeft ? *retriesLeft : ignored;
  left = 0;
  PinHash hash;
  {
    std::lock_guard lock(mutex_);
    if ((*state_).*retries == 0) return SAR_PIN_LOCKED;
    // The attempt is paid for before the answer is known, so that a crash or a kill
    // during the check cannot hand out a free try.
    auto next = CopyStateLocked();
    --((*next).*retries);
    if (const uint32_t rc = CommitLocked(std::move(next)); rc != SAR_OK) return rc;
    hash = (*state_).*stored;
  }

  // The slow hashes run without the lock so other calls are not held up.
  const bool matches = pin.size() <= kMaxHashedPinBytes && PinMatches(pin, hash);
  secrets::Wipe(hash.hash.data(), hash.hash.size());
  PinHash replacementHash;
  if (matches && replacement && !HashPin(*replacement, &replacementHash)) return SAR_FAIL;

  std::lock_guard lock(mutex_);
  if (!matches) {
    left = (*state_).*retries;
    return SAR_PIN_INCORRECT;
  }
  auto next = CopyStateLocked();
  (*next).*retries = maxRetries;
  onMatch(*next, replacementHash);
  secrets::Wipe(replacementHash.hash.data(), replacementHash.hash.size());
  const uint32_t rc = CommitLocked(std::move(next));
  left = (*state_).*retries;
  return rc;
}

}  // namespace vkey
