// The user PIN: info, verify and change, with a retry counter lowered on disk before
// the PIN is checked.
#include <openssl/crypto.h>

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
  uint32_t ignored = 0;
  uint32_t& left = retriesLeft ? *retriesLeft : ignored;
  left = 0;
  PinHash stored;
  {
    std::lock_guard lock(mutex_);
    if (state_->pinRetries == 0) return SAR_PIN_LOCKED;
    // The attempt is paid for before the answer is known, so that a crash or a kill
    // during the check cannot hand out a free try.
    auto next = CopyStateLocked();
    --next->pinRetries;
    if (const uint32_t rc = CommitLocked(std::move(next)); rc != SAR_OK) return rc;
    stored = state_->pin;
  }

  // The slow hashes run without the lock so other calls are not held up.
  const bool matches = pin.size() <= kMaxHashedPinBytes && PinMatches(pin, stored);
  OPENSSL_cleanse(stored.hash.data(), stored.hash.size());
  PinHash replacement;
  if (matches && newPin && !HashPin(*newPin, &replacement)) return SAR_FAIL;

  std::lock_guard lock(mutex_);
  if (!matches) {
    left = state_->pinRetries;
    return SAR_PIN_INCORRECT;
  }
  auto next = CopyStateLocked();
  next->pinRetries = kPinMaxRetries;
  next->matchFailures = 0;
  if (newPin) {
    next->pin = replacement;
    next->pinDefault = false;
  }
  OPENSSL_cleanse(replacement.hash.data(), replacement.hash.size());
  const uint32_t rc = CommitLocked(std::move(next));
  left = state_->pinRetries;
  return rc;
}

}  // namespace vkey
