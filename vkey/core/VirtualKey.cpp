// Opening, creating and saving a key; names, presence, reset and the status snapshot.
#include "vkey/core/VirtualKey.h"

#include <openssl/sha.h>

#include <cstdio>

#include "vkey/core/Random.h"
#include "vkey/core/Sensor.h"
#include "vkey/core/Sm2Derivation.h"
#include "vkey/core/StateFile.h"
#include "vkey/core/VirtualKeyInternal.h"

namespace vkey {
namespace {

constexpr char kInterfaceClass[] = "{A4304971-5FE6-4A35-8223-550C7F9C8F0E}";

bool ValidPin(std::string_view pin) {
  return !pin.empty() && pin.size() <= kMaxPinBytes;
}

// The factory administrator PIN with a full counter.
bool SetFactoryAdminPin(KeyState* state, std::string_view factoryAdminPin) {
  if (!HashPin(factoryAdminPin, &state->adminPin)) return false;
  state->hasAdminPin = true;
  state->adminPinDefault = true;
  state->adminPinRetries = kAdminPinMaxRetries;
  return true;
}

// A fresh login key from the random generator; the public half is derived on load.
bool MakeLoginKey(KeyState* state) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    if (!FillRandom(state->loginPrivateKey)) return false;
    if (sm2::IsValidPrivateKey(state->loginPrivateKey)) {
      state->hasLoginKey =
          sm2::PublicKey(state->loginPrivateKey, &state->loginPublicX, &state->loginPublicY);
      return state->hasLoginKey;
    }
  }
  return false;
}

// A key in factory state for the given identity and settings.
std::unique_ptr<KeyState> FactoryState(const KeyState& identity, std::string_view factoryPin,
                                       std::string_view factoryAdminPin) {
  auto state = std::make_unique<KeyState>();
  state->serial = identity.serial;
  state->vendorId = identity.vendorId;
  state->productId = identity.productId;
  state->plugged = identity.plugged;
  state->enrollCount = identity.enrollCount;
  state->captureCount = identity.captureCount;
  if (!HashPin(factoryPin, &state->pin)) return nullptr;
  state->pinDefault = true;
  state->pinRetries = kPinMaxRetries;
  if (!SetFactoryAdminPin(state.get(), factoryAdminPin)) return nullptr;
  // A reset makes a new login key, so that registrations of the old one stop matching.
  if (!MakeLoginKey(state.get())) return nullptr;
  return state;
}

}  // namespace

VirtualKey::VirtualKey(std::filesystem::path stateFile, std::unique_ptr<KeyState> state)
    : stateFile_(std::move(stateFile)), state_(std::move(state)), sensor_(new Sensor) {
  devAuthNotBefore_ = std::chrono::steady_clock::now() + DevAuthDelay(state_->devAuthFailures);
}

VirtualKey::~VirtualKey() = default;

OpenResult VirtualKey::Open(const std::filesystem::path& stateFile,
                            std::string_view factoryAdminPin) {
  OpenResult result;
  auto state = std::make_unique<KeyState>();
  switch (LoadStateFile(stateFile, state.get(), &result.error, &result.movedAsideTo)) {
    case LoadResult::kOk:
      if (!state->hasAdminPin || !state->hasLoginKey) {
        // Saved before keys had an administrator PIN or a login key: it gets the
        // factory PIN and a new login key, on disk at once so that every later start
        // sees the same.
        auto upgraded = std::make_unique<KeyState>(*state);
        if (!upgraded->hasAdminPin &&
            (!ValidPin(factoryAdminPin) || !SetFactoryAdminPin(upgraded.get(), factoryAdminPin))) {
          result.code = SAR_FAIL;
          result.error = stateFile.string() + ": cannot set the factory administrator PIN";
          return result;
        }
        if (!upgraded->hasLoginKey && !MakeLoginKey(upgraded.get())) {
          result.code = SAR_FAIL;
          result.error = stateFile.string() + ": cannot make a login key";
          return result;
        }
        std::string warning;
        if (!SaveStateFile(stateFile, *upgraded, &result.error, &warning)) {
          result.code = SAR_WRITEFILEERR;
          return result;
        }
        if (!warning.empty()) std::fprintf(stderr, "vkey: %s\n", warning.c_str());
        state = std::move(upgraded);
      }
      result.key.reset(new VirtualKey(stateFile, std::move(state)));
      return result;
    case LoadResult::kMissing:
      result.code = SAR_FILE_NOT_EXIST;
      result.error = "no state file " + stateFile.string();
      return result;
    case LoadResult::kCorrupt:
      break;
  }
  result.code = SAR_READFILEERR;
  result.error = stateFile.string() + ": " + result.error;
  return result;
}

OpenResult VirtualKey::Create(const std::filesystem::path& stateFile, const KeyOptions& options) {
  OpenResult result;
  KeyState identity;
  identity.serial = options.serial.empty() ? NewSerial() : options.serial;
  identity.vendorId = options.vendorId;
  identity.productId = options.productId;
  identity.plugged = options.plugged;
  identity.enrollCount = options.enrollCount;
  identity.captureCount = options.captureCount;
  if (!IsValidSerial(identity.serial) || options.enrollCount < 1 ||
      options.enrollCount > kMaxEnrollCount || options.captureCount < 1 ||
      options.captureCount > kMaxEnrollCount || !ValidPin(options.factoryPin) ||
      !ValidPin(options.factoryAdminPin)) {
    result.code = SAR_INVALIDPARAMERR;
    result.error = "invalid key options";
    return result;
  }
  std::error_code ec;
  if (std::filesystem::exists(stateFile, ec) || ec) {
    result.code = SAR_FILE_ALREADY_EXIST;
    result.error = stateFile.string() + " already exists";
    return result;
  }
  std::unique_ptr<KeyState> state =
      FactoryState(identity, options.factoryPin, options.factoryAdminPin);
  if (!state) {
    result.code = SAR_FAIL;
    result.error = "cannot hash the factory PIN or make the login key";
    return result;
  }
  std::string warning;
  if (!SaveStateFile(stateFile, *state, &result.error, &warning)) {
    result.code = SAR_WRITEFILEERR;
    return result;
  }
  if (!warning.empty()) std::fprintf(stderr, "vkey: %s\n", warning.c_str());
  result.key.reset(new VirtualKey(stateFile, std::move(state)));
  return result;
}

uint32_t VirtualKey::CommitLocked(std::unique_ptr<KeyState> next) {
  std::string error;
  std::string warning;
  if (!SaveStateFile(stateFile_, *next, &error, &warning)) return SAR_WRITEFILEERR;
  // Renamed into place: memory follows the disk whatever the folder sync said.
  if (!warning.empty()) std::fprintf(stderr, "vkey: %s\n", warning.c_str());
  state_ = std::move(next);
  return SAR_OK;
}

std::unique_ptr<KeyState> VirtualKey::CopyStateLocked() const {
  return std::make_unique<KeyState>(*state_);
}

bool VirtualKey::FingerStoredLocked(std::string_view finger) const {
  for (const StoredRecord& r : state_->records) {
    if (r.finger == finger) return true;
  }
  return false;
}

void VirtualKey::EndEnrollmentsLocked() {
  deviceEnrollment_.reset();
  wbfEnrollment_.reset();
  ++deviceEpoch_;
  ++wbfEpoch_;
  changed_.notify_all();
}

std::string VirtualKey::Serial() const {
  std::lock_guard lock(mutex_);
  return state_->serial;
}

uint16_t VirtualKey::VendorId() const {
  std::lock_guard lock(mutex_);
  return state_->vendorId;
}

uint16_t VirtualKey::ProductId() const {
  std::lock_guard lock(mutex_);
  return state_->productId;
}

std::string VirtualKey::DeviceInterfaceName() const {
  std::lock_guard lock(mutex_);
  char ids[32];
  std::snprintf(ids, sizeof ids, "VID_%04X&PID_%04X", state_->vendorId, state_->productId);
  return std::string("\\\\?\\USB#") + ids + "#" + state_->serial + "#" + kInterfaceClass;
}

std::string VirtualKey::DeviceInstanceId() const {
  std::lock_guard lock(mutex_);
  char ids[32];
  std::snprintf(ids, sizeof ids, "VID_%04X&PID_%04X", state_->vendorId, state_->productId);
  return std::string("USB\\") + ids + "\\" + state_->serial;
}

bool VirtualKey::IsPlugged() const {
  std::lock_guard lock(mutex_);
  return state_->plugged;
}

uint32_t VirtualKey::SetPlugged(bool plugged) {
  std::lock_guard lock(mutex_);
  if (state_->plugged == plugged) return SAR_OK;
  auto next = CopyStateLocked();
  next->plugged = plugged;
  return CommitLocked(std::move(next));
}

uint32_t VirtualKey::Reset(std::string_view factoryPin, std::string_view factoryAdminPin) {
  if (!ValidPin(factoryPin) || !ValidPin(factoryAdminPin)) return SAR_PIN_LEN_RANGE;
  KeyState identity;
  {
    std::lock_guard lock(mutex_);
    identity = *state_;
  }
  // Hash outside the lock: it takes a noticeable moment.
  std::unique_ptr<KeyState> next = FactoryState(identity, factoryPin, factoryAdminPin);
  if (!next) return SAR_FAIL;
  std::lock_guard lock(mutex_);
  next->plugged = state_->plugged;
  const uint32_t rc = CommitLocked(std::move(next));
  if (rc == SAR_OK) EndEnrollmentsLocked();
  return rc;
}

uint32_t VirtualKey::CheckApplication(std::string_view name) {
  return name == kApplicationName ? SAR_OK : SAR_APPLICATION_NOT_EXISTS;
}

uint32_t VirtualKey::CheckContainer(std::string_view name) {
  return name == kContainerName ? SAR_OK : SAR_FILE_NOT_EXIST;
}

KeyStatus VirtualKey::GetKeyStatus() const {
  const std::string interfaceName = DeviceInterfaceName();
  std::lock_guard lock(mutex_);
  const KeyState& s = *state_;
  KeyStatus status;
  status.serial = s.serial;
  status.vendorId = s.vendorId;
  status.productId = s.productId;
  status.deviceInterfaceName = interfaceName;
  status.plugged = s.plugged;
  status.pinDefault = s.pinDefault;
  status.pinRetriesLeft = s.pinRetries;
  status.adminPinDefault = s.adminPinDefault;
  status.adminPinRetriesLeft = s.adminPinRetries;
  status.matchFailures = s.matchFailures;
  status.hasKeyPair = s.hasKeyPair;
  if (s.hasKeyPair) {
    std::array<uint8_t, 64> xy{};
    std::copy(s.publicX.begin(), s.publicX.end(), xy.begin());
    std::copy(s.publicY.begin(), s.publicY.end(), xy.begin() + 32);
    std::array<uint8_t, SHA256_DIGEST_LENGTH> digest{};
    SHA256(xy.data(), xy.size(), digest.data());
    std::string hex;
    char pair[3];
    for (std::size_t i = 0; i < SKF_PUBKEY_DIGEST_BYTES; ++i) {
      std::snprintf(pair, sizeof pair, "%02x", digest[i]);
      hex += pair;
    }
    status.publicKeyFingerprint = hex;
  }
  status.enrollCount = s.enrollCount;
  status.captureCount = s.captureCount;
  status.fingerResting = sensor_->Resting();
  status.restingFinger = sensor_->RestingFinger();
  for (const StoredRecord& r : s.records) {
    status.records.push_back({r.id, r.name, r.attr, r.owner, r.finger});
  }
  if (deviceEnrollment_) {
    status.deviceEnrollment = {true, deviceEnrollment_->id, deviceEnrollment_->accepted};
  }
  if (wbfEnrollment_) {
    status.wbfEnrollment = {true, wbfEnrollment_->subFactor, wbfEnrollment_->captures};
  }
  status.sensorWaiters = sensorWaiters_;
  return status;
}

}  // namespace vkey
