// Login proofs: a touch matched against one user's login records, answered with a
// signature of the key's login key that a verifier checks against its registration.

#include "common/Secrets/Wipe.h"
#include "vkey/core/DigestStream.h"
#include "vkey/core/Sensor.h"
#include "vkey/core/VirtualKeyInternal.h"
#include "vkey/protocol/LoginProof.h"

namespace vkey {
namespace {

struct LoginKeyCopy {
  sm2::Scalar d{};
  ~LoginKeyCopy() { secrets::Wipe(d.data(), d.size()); }
};

bool IsLoginRecordOf(const StoredRecord& record, std::string_view identity) {
  return (record.attr & FP_ATTR_WBF) && record.owner == identity;
}

// SM3(Z || message) signed with d; Z is that of the login key's public point.
bool SignLoginMessage(const KeyState& state, std::span<const uint8_t> message, sm2::Scalar* r,
                      sm2::Scalar* s) {
  const auto id = proto::kLoginSignerId;
  sm2::Digest z{};
  if (!sm2::ZValue(state.loginPublicX, state.loginPublicY,
                   std::span(reinterpret_cast<const uint8_t*>(id.data()), id.size()), &z)) {
    return false;
  }
  std::unique_ptr<DigestStream> sm3 = DigestStream::Start(DigestAlgorithm::Sm3, z);
  std::vector<uint8_t> digest;
  if (!sm3 || !sm3->Update(message) || !sm3->Final(&digest)) return false;
  LoginKeyCopy key;
  key.d = state.loginPrivateKey;
  return sm2::SignDigest(key.d, state.loginPublicX, state.loginPublicY, digest, r, s);
}

}  // namespace

void VirtualKey::LoginPublicKey(sm2::Scalar* x, sm2::Scalar* y) const {
  std::lock_guard lock(mutex_);
  *x = state_->loginPublicX;
  *y = state_->loginPublicY;
}

uint32_t VirtualKey::ProveLogin(std::string_view identity, std::span<const uint8_t> challenge,
                                LoginProof* proof) {
  if (challenge.size() != proto::kLoginChallengeSize || identity.empty() ||
      identity.size() > kMaxIdentityBytes) {
    return SAR_INVALIDPARAMERR;
  }
  std::unique_lock lock(mutex_);
  const auto hasLoginRecord = [&] {
    for (const StoredRecord& r : state_->records) {
      if (IsLoginRecordOf(r, identity)) return true;
    }
    return false;
  };
  if (!hasLoginRecord()) {
    // Refused after the sensor's bound, like every refusal of a touch, so that a caller
    // asking again never spins; the placement stays for whoever it was meant for.
    const uint64_t version = sensor_->Version();
    changed_.wait_for(lock, kSampleWait, [&] { return sensor_->Version() != version; });
    return kFpErrNoLoginRecord;
  }
  std::optional<Sample> sample;
  {
    SensorWaitCount waiting(sensorWaiters_);
    changed_.wait_for(lock, kSampleWait, [&] {
      sample = sensor_->TakeUnused();
      return sample.has_value();
    });
  }
  if (state_->matchFailures >= kMatchFailureLimit) return SAR_PIN_LOCKED;
  if (!sample) return kFpErrNoFinger;
  if (sample->bad) return kFpErrBadTouch;

  const StoredRecord* found = nullptr;
  for (const StoredRecord& r : state_->records) {
    if (r.finger == sample->finger && IsLoginRecordOf(r, identity)) found = &r;
  }
  auto next = CopyStateLocked();
  if (!found) {
    // Another user's finger, one enrolled for encryption only, or an unknown one: for
    // this user all are misses, and the key's limit counts them.
    ++next->matchFailures;
    const bool locksNow = next->matchFailures >= kMatchFailureLimit;
    if (const uint32_t rc = CommitLocked(std::move(next)); rc != SAR_OK) return rc;
    return locksNow ? SAR_PIN_LOCKED : FP_ERR_NO_MATCH;
  }
  const uint32_t recordId = found->id;
  const std::vector<uint8_t> message =
      proto::loginProofMessage(challenge, identity, recordId, state_->serial);
  if (!SignLoginMessage(*state_, message, &proof->r, &proof->s)) return SAR_FAIL;
  proof->recordId = recordId;
  if (state_->matchFailures == 0) return SAR_OK;
  next->matchFailures = 0;
  return CommitLocked(std::move(next));
}

}  // namespace vkey
