// The key's side of the biometric framework: enrolment of a login fingerprint for an
// identity and sub-factor, its templates, and cancellation from another thread.
#include "vkey/core/Sensor.h"
#include "vkey/core/VirtualKeyInternal.h"

namespace vkey {
namespace {

bool ValidIdentity(std::string_view identity) {
  return !identity.empty() && identity.size() <= kMaxIdentityBytes &&
         identity.find('\0') == std::string_view::npos;
}

}  // namespace

uint32_t VirtualKey::WbfEnrollBegin(std::string_view identity, uint32_t subFactor,
                                    CallerId caller) {
  if (!ValidIdentity(identity)) return kWinBioInvalidArg;
  if (subFactor < 1 || subFactor > kMaxRecordCount) return kWinBioInvalidSubFactor;
  std::lock_guard lock(mutex_);
  if (FindRecord(*state_, subFactor - 1)) return kWinBioDuplicateTemplate;
  ++wbfEpoch_;  // a capture still waiting for an earlier enrolment ends as cancelled
  changed_.notify_all();
  wbfEnrollment_ = std::make_unique<WbfEnrollment>();
  wbfEnrollment_->owner = caller;
  wbfEnrollment_->identity = identity;
  wbfEnrollment_->subFactor = subFactor;
  return kWinBioOk;
}

uint32_t VirtualKey::WbfEnrollCapture(uint32_t* rejectDetail, std::chrono::milliseconds wait) {
  uint32_t ignored = 0;
  uint32_t& reject = rejectDetail ? *rejectDetail : ignored;
  reject = 0;
  std::unique_lock lock(mutex_);
  if (!wbfEnrollment_) return kWinBioInvalidDeviceState;
  if (wbfEnrollment_->canceled) return kWinBioCanceled;
  if (wbfEnrollment_->captures >= state_->captureCount) return kWinBioOk;

  const uint64_t epoch = wbfEpoch_;
  std::optional<Sample> sample;
  {
    SensorWaitCount waiting(sensorWaiters_);
    // The enrolment may be discarded while this call waits: the epoch says so first.
    changed_.wait_for(lock, wait, [&] {
      if (wbfEpoch_ != epoch || wbfEnrollment_->canceled) return true;
      sample = sensor_->TakeUnused();
      return sample.has_value();
    });
  }
  if (wbfEpoch_ != epoch || wbfEnrollment_->canceled) return kWinBioCanceled;
  if (!sample) return kWinBioNoSampleYet;
  WbfEnrollment& enrollment = *wbfEnrollment_;
  if (sample->bad) {
    reject = kRejectPoorQuality;
    return kWinBioBadCapture;
  }
  if (FingerStoredLocked(sample->finger) ||
      (enrollment.captures > 0 && sample->finger != enrollment.firstFinger)) {
    reject = kRejectMergeFailure;
    return kWinBioBadCapture;
  }
  if (enrollment.captures == 0) enrollment.firstFinger = sample->finger;
  ++enrollment.captures;
  return enrollment.captures >= state_->captureCount ? kWinBioOk : kWinBioMoreData;
}

uint32_t VirtualKey::WbfEnrollCommit() {
  std::lock_guard lock(mutex_);
  if (!wbfEnrollment_) return kWinBioInvalidDeviceState;
  const WbfEnrollment& enrollment = *wbfEnrollment_;
  if (enrollment.canceled) return kWinBioCanceled;
  if (enrollment.captures < state_->captureCount) return kWinBioInvalidDeviceState;
  const uint32_t id = enrollment.subFactor - 1;
  if (FindRecord(*state_, id) || FingerStoredLocked(enrollment.firstFinger)) {
    return kWinBioDuplicateTemplate;
  }
  auto next = CopyStateLocked();
  InsertRecord(next.get(), {id, "Login finger " + std::to_string(enrollment.subFactor), FP_ATTR_WBF,
                            enrollment.identity, enrollment.firstFinger});
  if (CommitLocked(std::move(next)) != SAR_OK) return kWinBioWriteFailed;
  wbfEnrollment_.reset();
  ++wbfEpoch_;
  changed_.notify_all();
  return kWinBioOk;
}

uint32_t VirtualKey::WbfEnrollDiscard() {
  std::lock_guard lock(mutex_);
  wbfEnrollment_.reset();
  ++wbfEpoch_;
  changed_.notify_all();
  return kWinBioOk;
}

void VirtualKey::AbandonEnrollments(CallerId caller) {
  std::lock_guard lock(mutex_);
  if (deviceEnrollment_ && deviceEnrollment_->owner == caller) {
    deviceEnrollment_.reset();
    ++deviceEpoch_;
  }
  if (wbfEnrollment_ && wbfEnrollment_->owner == caller) {
    wbfEnrollment_.reset();
    ++wbfEpoch_;
  }
  changed_.notify_all();
}

uint32_t VirtualKey::WbfCancel() {
  std::lock_guard lock(mutex_);
  if (wbfEnrollment_) wbfEnrollment_->canceled = true;
  changed_.notify_all();
  return kWinBioOk;
}

uint32_t VirtualKey::WbfEnumEnrollments(std::string_view identity,
                                        std::vector<uint32_t>* subFactors) const {
  subFactors->clear();
  if (!ValidIdentity(identity)) return kWinBioInvalidArg;
  std::lock_guard lock(mutex_);
  for (const StoredRecord& r : state_->records) {
    if ((r.attr & FP_ATTR_WBF) && r.owner == identity) subFactors->push_back(r.id + 1);
  }
  return kWinBioOk;
}

uint32_t VirtualKey::WbfDeleteTemplates(std::string_view identity, uint32_t subFactor) {
  if (!ValidIdentity(identity)) return kWinBioInvalidArg;
  std::lock_guard lock(mutex_);
  auto next = CopyStateLocked();
  const size_t before = next->records.size();
  std::erase_if(next->records, [&](const StoredRecord& r) {
    return (r.attr & FP_ATTR_WBF) && r.owner == identity &&
           (subFactor == kWinBioSubtypeAny || r.id + 1 == subFactor);
  });
  if (next->records.size() == before) return kWinBioOk;
  return CommitLocked(std::move(next)) == SAR_OK ? kWinBioOk : kWinBioWriteFailed;
}

}  // namespace vkey
