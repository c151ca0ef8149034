// The fingerprint store and the sensor: list, attributes, enrolment touch by touch,
// status and match. Waiting calls sleep on the key's condition variable with the lock
// released, so other threads are served meanwhile.
#include <cstring>

#include "vkey/core/Sensor.h"
#include "vkey/core/VirtualKeyInternal.h"

namespace vkey {
namespace {

bool ValidFingerName(std::string_view name) {
  if (name.empty() || name.size() > kMaxFingerNameBytes) return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

uint32_t VirtualKey::GetFingerInfo(FingerInfo* info) const {
  std::lock_guard lock(mutex_);
  info->enrollCount = state_->enrollCount;
  info->maxCount = kMaxRecordCount;
  info->records.clear();
  for (const StoredRecord& r : state_->records) {
    FP_RECORD record{};
    record.uId = r.id;
    std::memcpy(record.name, r.name.data(), std::min(r.name.size(), sizeof record.name - 1));
    record.uAttr = r.attr;
    info->records.push_back(record);
  }
  return SAR_OK;
}

uint32_t VirtualKey::SetAttr(uint32_t id, uint32_t attr) {
  std::lock_guard lock(mutex_);
  if (!FindRecord(*state_, id)) return FP_ERR_ID;
  auto next = CopyStateLocked();
  for (StoredRecord& r : next->records) {
    if (r.id == id) r.attr = attr;
  }
  return CommitLocked(std::move(next));
}

uint32_t VirtualKey::Touch(std::string_view fingerName, bool bad) {
  if (!ValidFingerName(fingerName)) return SAR_INVALIDPARAMERR;
  std::lock_guard lock(mutex_);
  sensor_->Place(fingerName, bad);
  changed_.notify_all();
  return SAR_OK;
}

void VirtualKey::Lift() {
  std::lock_guard lock(mutex_);
  sensor_->Lift();
  changed_.notify_all();
}

uint32_t VirtualKey::GetStatus(uint32_t* status) {
  std::unique_lock lock(mutex_);
  if (sensor_->Resting()) {
    const uint64_t version = sensor_->Version();
    changed_.wait_for(lock, kStatusWait, [&] { return sensor_->Version() != version; });
  }
  *status = sensor_->Resting() ? 1 : 0;
  return SAR_OK;
}

uint32_t VirtualKey::Register(const FP_RECORD& record, CallerId caller) {
  std::unique_lock lock(mutex_);
  // The enrolment loop calls again at once after any refusal; pausing as long as a
  // touch wait (or until a stop) keeps a refused loop from spinning.
  auto refuse = [&](uint32_t code) {
    const uint64_t epoch = deviceEpoch_;
    changed_.wait_for(lock, kSampleWait, [&] { return deviceEpoch_ != epoch; });
    return code;
  };
  if (record.uId >= kMaxRecordCount) return refuse(FP_ERR_ID);
  const void* end = std::memchr(record.name, '\0', sizeof record.name);
  if (!end) return refuse(SAR_NAMELENERR);
  const std::string name(record.name, static_cast<const char*>(end) - record.name);
  if (FindRecord(*state_, record.uId)) return refuse(FP_ERR_ID);
  if (state_->records.size() >= kMaxRecordCount) return refuse(SAR_NO_ROOM);
  if (!deviceEnrollment_ || deviceEnrollment_->id != record.uId ||
      deviceEnrollment_->owner != caller) {
    // A register call for another record, or from another process, starts over; a
    // call still waiting for the old one is told it was stopped.
    ++deviceEpoch_;
    changed_.notify_all();
    deviceEnrollment_ = std::make_unique<DeviceEnrollment>();
    deviceEnrollment_->id = record.uId;
    deviceEnrollment_->owner = caller;
  }
  deviceEnrollment_->name = name;
  deviceEnrollment_->attr = record.uAttr;

  const uint64_t epoch = deviceEpoch_;
  std::optional<Sample> sample;
  {
    SensorWaitCount waiting(sensorWaiters_);
    changed_.wait_for(lock, kSampleWait, [&] {
      if (deviceEpoch_ != epoch) return true;
      sample = sensor_->TakeUnused();
      return sample.has_value();
    });
  }
  if (deviceEpoch_ != epoch) return kFpErrStopped;
  if (!sample) return kFpErrNoFinger;
  // The lock was released while waiting: another caller may have taken the id.
  if (FindRecord(*state_, record.uId)) return FP_ERR_ID;
  if (sample->bad) return kFpErrBadTouch;
  DeviceEnrollment& enrollment = *deviceEnrollment_;
  if (FingerStoredLocked(sample->finger) ||
      (enrollment.accepted > 0 && sample->finger != enrollment.firstFinger)) {
    return kFpErrFingerRefused;
  }
  if (enrollment.accepted == 0) enrollment.firstFinger = sample->finger;
  if (enrollment.accepted + 1 < state_->enrollCount) {
    ++enrollment.accepted;
    return SAR_OK;
  }
  auto next = CopyStateLocked();
  InsertRecord(next.get(), {enrollment.id, enrollment.name, enrollment.attr, "", sample->finger});
  const uint32_t rc = CommitLocked(std::move(next));
  if (rc == SAR_OK) {
    // Another call still waiting on this enrolment ends as stopped.
    deviceEnrollment_.reset();
    ++deviceEpoch_;
    changed_.notify_all();
  }
  return rc;
}

uint32_t VirtualKey::StopRegister(uint32_t id) {
  std::lock_guard lock(mutex_);
  if (deviceEnrollment_ && deviceEnrollment_->id != id) return FP_ERR_ID;
  deviceEnrollment_.reset();
  ++deviceEpoch_;
  changed_.notify_all();
  return SAR_OK;
}

uint32_t VirtualKey::Match(uint32_t* matchedId) {
  std::unique_lock lock(mutex_);
  std::optional<Sample> sample;
  {
    SensorWaitCount waiting(sensorWaiters_);
    changed_.wait_for(lock, kSampleWait, [&] {
      sample = sensor_->TakeUnused();
      return sample.has_value();
    });
  }
  // A locked matcher still waits for a placement, so a caller retrying at once
  // does not spin.
  if (state_->matchFailures >= kMatchFailureLimit) return SAR_PIN_LOCKED;
  if (!sample) return kFpErrNoFinger;
  if (sample->bad) return kFpErrBadTouch;

  const StoredRecord* found = nullptr;
  for (const StoredRecord& r : state_->records) {
    if (r.finger == sample->finger) found = &r;
  }
  if (found && !(found->attr & FP_ATTR_CRYPTO)) return FP_ERR_NO_PERMISSION;
  auto next = CopyStateLocked();
  if (found) {
    if (matchedId) *matchedId = found->id;
    if (state_->matchFailures == 0) return SAR_OK;
    next->matchFailures = 0;
    return CommitLocked(std::move(next));
  }
  ++next->matchFailures;
  const bool locksNow = next->matchFailures >= kMatchFailureLimit;
  if (const uint32_t rc = CommitLocked(std::move(next)); rc != SAR_OK) return rc;
  return locksNow ? SAR_PIN_LOCKED : FP_ERR_NO_MATCH;
}

}  // namespace vkey
