// The administrator PIN: info, verify, change, and unblocking the user PIN with it. Its
// counter, like the user PIN's, is lowered on disk before the PIN is checked.
#include <openssl/crypto.h>

#include "vkey/core/KeyState.h"
#include "vkey/core/VirtualKey.h"
#include "vkey/core/VirtualKeyInternal.h"

namespace vkey {

uint32_t VirtualKey::GetAdminPinInfo(PinInfo* info) const {
  std::lock_guard lock(mutex_);
  info->maxRetries = kAdminPinMaxRetries;
  info->remainingRetries = state_->adminPinRetries;
  info->isDefault = state_->adminPinDefault;
  return SAR_OK;
}

uint32_t VirtualKey::VerifyAdminPin(std::string_view pin, uint32_t* retriesLeft) {
  return SpendAdminPinAttempt(pin, nullptr, nullptr, retriesLeft);
}

uint32_t VirtualKey::ChangeAdminPin(std::string_view oldPin, std::string_view newPin,
                                    uint32_t* retriesLeft) {
  if (!AcceptableNewPin(newPin)) {
    std::lock_guard lock(mutex_);
    if (retriesLeft) *retriesLeft = state_->adminPinRetries;
    return SAR_PIN_LEN_RANGE;
  }
  return SpendAdminPinAttempt(oldPin, &newPin, nullptr, retriesLeft);
}

uint32_t VirtualKey::UnblockPin(std::string_view adminPin, std::string_view newUserPin,
                                uint32_t* retriesLeft) {
  if (!AcceptableNewPin(newUserPin)) {
    std::lock_guard lock(mutex_);
    if (retriesLeft) *retriesLeft = state_->adminPinRetries;
    return SAR_PIN_LEN_RANGE;
  }
  return SpendAdminPinAttempt(adminPin, nullptr, &newUserPin, retriesLeft);
}

uint32_t VirtualKey::SpendAdminPinAttempt(std::string_view pin, const std::string_view* newAdminPin,
                                          const std::string_view* newUserPin,
                                          uint32_t* retriesLeft) {
  uint32_t ignored = 0;
  uint32_t& left = retriesLeft ? *retriesLeft : ignored;
  left = 0;
  PinHash stored;
  {
    std::lock_guard lock(mutex_);
    if (state_->adminPinRetries == 0) return SAR_PIN_LOCKED;
    // Paid for before the answer is known: a crash during the check gives no free try.
    auto next = CopyStateLocked();
    --next->adminPinRetries;
    if (const uint32_t rc = CommitLocked(std::move(next)); rc != SAR_OK) return rc;
    stored = state_->adminPin;
  }

  // The slow hashes run without the lock so other calls are not held up.
  const bool matches = pin.size() <= kMaxHashedPinBytes && PinMatches(pin, stored);
  OPENSSL_cleanse(stored.hash.data(), stored.hash.size());
  PinHash replacement;
  const std::string_view* replacing = newAdminPin ? newAdminPin : newUserPin;
  if (matches && replacing && !HashPin(*replacing, &replacement)) return SAR_FAIL;

  std::lock_guard lock(mutex_);
  if (!matches) {
    left = state_->adminPinRetries;
    return SAR_PIN_INCORRECT;
  }
  auto next = CopyStateLocked();
  next->adminPinRetries = kAdminPinMaxRetries;
  if (newAdminPin) {
    next->adminPin = replacement;
    next->adminPinDefault = false;
  }
  if (newUserPin) {
    next->pin = replacement;
    next->pinDefault = false;
    next->pinRetries = kPinMaxRetries;
    next->matchFailures = 0;
  }
  OPENSSL_cleanse(replacement.hash.data(), replacement.hash.size());
  const uint32_t rc = CommitLocked(std::move(next));
  left = state_->adminPinRetries;
  return rc;
}

}  // namespace vkey
