// What a token does with its key pair and settings on a client's behalf: signing,
// unwrapping, device authentication and the label.
#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

#include "common/Secrets/Wipe.h"
#include "vkey/core/KeyState.h"
#include "vkey/core/Sm4Stream.h"
#include "vkey/core/StateFile.h"
#include "vkey/core/VirtualKey.h"

namespace vkey {

namespace {

// A copy of the private key that is wiped when it goes.
// The key pair as an operation takes it, copied out of the state under its lock.
struct KeyPairCopy {
  sm2::Scalar d{};
  sm2::Scalar x{};
  sm2::Scalar y{};
  ~KeyPairCopy() { secrets::Wipe(d.data(), d.size()); }
  // False when the key holds no key pair.
  bool From(const KeyState& state) {
    if (!state.hasKeyPair) return false;
    d = state.privateKey;
    x = state.publicX;
    y = state.publicY;
    return true;
  }
};

}  // namespace

bool VirtualKey::HasKeyPair() const {
  std::lock_guard lock(mutex_);
  return state_->hasKeyPair;
}

uint32_t VirtualKey::SignDigest(std::span<const uint8_t> digest, std::array<uint8_t, 32>* r,
                                std::array<uint8_t, 32>* s) const {
  if (digest.size() != 32) return SAR_INDATALENERR;
  KeyPairCopy key;
  {
    std::lock_guard lock(mutex_);
    if (!key.From(*state_)) return SAR_KEYNOTFOUNTERR;
  }
  return sm2::SignDigest(key.d, key.x, key.y, digest, r, s) ? SAR_OK : SAR_FAIL;
}

uint32_t VirtualKey::DecryptWithKeyPair(const sm2::Ciphertext& cipher,
                                        std::vector<uint8_t>* plain) const {
  KeyPairCopy key;
  {
    std::lock_guard lock(mutex_);
    if (!key.From(*state_)) return SAR_KEYNOTFOUNTERR;
  }
  return sm2::Decrypt(key.d, key.x, key.y, cipher, plain) ? SAR_OK : SAR_INDATAERR;
}

std::chrono::milliseconds VirtualKey::DevAuthDelay(uint32_t failures) {
  if (failures < kDevAuthFreeFailures) return std::chrono::milliseconds(0);
  const uint32_t doublings = std::min<uint32_t>(failures - kDevAuthFreeFailures, 20);
  return std::min(kDevAuthFirstDelay * (int64_t{1} << doublings), kDevAuthMaxDelay);
}

uint32_t VirtualKey::DevAuthFailures() const {
  std::lock_guard lock(mutex_);
  return state_->devAuthFailures;
}

uint32_t VirtualKey::AuthenticateDevice(std::span<const uint8_t> challenge,
                                        std::span<const uint8_t> cryptogram) {
  if (challenge.size() != kSm4BlockBytes || cryptogram.size() != kSm4BlockBytes) return SAR_FAIL;
  std::array<uint8_t, kSm4KeyBytes> key{};
  {
    std::lock_guard lock(mutex_);
    if (std::chrono::steady_clock::now() < devAuthNotBefore_) return SAR_FAIL;
    key = state_->devAuthKey;
  }
  std::unique_ptr<Sm4Stream> sm4 = Sm4Stream::Start(true, Sm4Mode::Ecb, key, {}, false);
  secrets::Wipe(key.data(), key.size());
  std::vector<uint8_t> expected;
  const bool right = sm4 && sm4->Update(challenge, &expected) == Sm4Stream::Result::Ok &&
                     sm4->Final(&expected) == Sm4Stream::Result::Ok &&
                     expected.size() == cryptogram.size() &&
                     CRYPTO_memcmp(expected.data(), cryptogram.data(), expected.size()) == 0;

  std::lock_guard lock(mutex_);
  const uint32_t failures = right ? 0 : std::min(state_->devAuthFailures + 1, kDevAuthMaxFailures);
  if (failures != state_->devAuthFailures) {
    auto next = CopyStateLocked();
    next->devAuthFailures = failures;
    // Counted before the answer: a crash cannot hand out a free guess.
    if (const uint32_t rc = CommitLocked(std::move(next)); rc != SAR_OK) return rc;
  }
  devAuthNotBefore_ = std::chrono::steady_clock::now() + DevAuthDelay(failures);
  return right ? SAR_OK : SAR_FAIL;
}

uint32_t VirtualKey::ChangeDevAuthKey(std::span<const uint8_t> key) {
  if (key.size() != kSm4KeyBytes) return SAR_INDATALENERR;
  std::lock_guard lock(mutex_);
  auto next = CopyStateLocked();
  std::memcpy(next->devAuthKey.data(), key.data(), key.size());
  return CommitLocked(std::move(next));
}

std::string VirtualKey::Label() const {
  std::lock_guard lock(mutex_);
  return state_->label;
}

uint32_t VirtualKey::SetLabel(std::string_view label) {
  if (label.size() > kMaxLabelBytes || label.find('\0') != std::string_view::npos) {
    return SAR_NAMELENERR;
  }
  std::lock_guard lock(mutex_);
  auto next = CopyStateLocked();
  next->label = std::string(label);
  return CommitLocked(std::move(next));
}

size_t VirtualKey::StoredBytes() const {
  std::lock_guard lock(mutex_);
  std::string text = SerializeState(*state_);
  const size_t size = text.size();
  secrets::Wipe(text.data(), text.size());
  return size;
}

}  // namespace vkey
