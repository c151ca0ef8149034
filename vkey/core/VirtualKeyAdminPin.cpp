// The administrator PIN: info, verify, change, and unblocking the user PIN with it. Its
// counter, like the user PIN's, is lowered on disk before the PIN is checked.
#include <openssl/crypto.h>

#include "vkey/core/KeyState.h"
#include "vkey/core/VirtualKey.h"
#include "vkey/core/VirtualKeyInternal.h"

namespace vkey {

// The lock makes the three values come from one state, even while another thread spends an
// attempt.
uint32_t VirtualKey::GetAdminPinInfo(PinInfo* info) const {
  std::lock_guard lock(mutex_);
  info->maxRetries = kAdminPinMaxRetries;
  info->remainingRetries = state_->adminPinRetries;
  info->isDefault = state_->adminPinDefault;
  return SAR_OK;
}

// With no replacement set, a match changes no PIN and leaves the user PIN's counter and the
// match-failure run as they are.
uint32_t VirtualKey::VerifyAdminPin(std::string_view pin, uint32_t* retriesLeft) {
  return SpendAdminPinAttempt(pin, nullptr, nullptr, retriesLeft);
}

uint32_t VirtualKey::ChangeAdminPin(std::string_view oldPin, std::string_view newPin,
                                    uint32_t* retriesLeft) {
  // Tested before any attempt is spent, so a bad length gives SAR_PIN_LEN_RANGE even when the
  // administrator PIN is locked.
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
  // Only one replacement is hashed, so callers set at most one of the two pointers; with both set,
  // the user PIN would also become newAdminPin.
  return SpendAttempt(
      pin, &KeyState::adminPinRetries, &KeyState::adminPin, kAdminPinMaxRetries,
      newAdminPin ? newAdminPin : newUserPin,
      [newAdminPin, newUserPin](KeyState& next, const PinHash& replacement) {
        if (newAdminPin) {
          next.adminPin = replacement;
          // Cleared without a comparison, so choosing the factory PIN again still counts as not
          // default.
          next.adminPinDefault = false;
        }
        if (newUserPin) {
          next.pin = replacement;
          next.pinDefault = false;
          // A user PIN at 0 tries with 5 match failures goes to 10 tries and 0 failures, in the
          // same save as the new PIN.
          next.pinRetries = kPinMaxRetries;
          next.matchFailures = 0;
        }
      },
      retriesLeft);
}

}  // namespace vkey
