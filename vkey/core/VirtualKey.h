// The software key: one object per key, holding its PIN, SM2 key pair, fingerprint
// store and sensor, with every change saved to its state file before it is answered.
//
// Thread-safe: the daemon calls one object from one thread per client connection.
// Calls that wait for the sensor (Register, Match, WbfEnrollCapture, GetStatus) never
// hold the key's lock while waiting, so Touch, Lift, StopRegister, WbfCancel, GetStatus,
// GetFingerInfo and the rest answer at once on other threads.
//
// Results are the device library's 32-bit codes (SkfApi.h, KeyCodes.h): 0 on success.
#ifndef VKEY_CORE_VIRTUALKEY_H
#define VKEY_CORE_VIRTUALKEY_H

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/Secrets/Wipe.h"
#include "common/SkfAbi/SkfApi.h"
#include "vkey/core/KeyCodes.h"
#include "vkey/core/Sm2Token.h"

namespace vkey {

inline constexpr uint16_t kDefaultVendorId = 0x2FD0;
inline constexpr uint16_t kDefaultProductId = 0x0001;
inline constexpr uint32_t kDefaultEnrollCount = 4;
inline constexpr uint32_t kDefaultCaptureCount = 4;
inline constexpr std::string_view kFactoryPin = "740352";
inline constexpr uint32_t kPinMaxRetries = 10;
// The administrator PIN of new and reset keys, and of keys saved before it existed.
// It follows the user PIN's rules for a new PIN and has its own counter.
inline constexpr std::string_view kFactoryAdminPin = "12345678";
inline constexpr uint32_t kAdminPinMaxRetries = 10;
// Longest PIN in UTF-8 bytes: the change call's 20-byte buffer minus its terminator.
inline constexpr size_t kMaxPinBytes = 19;
// Bounds of a new user PIN in characters (UTF-8 code points), as the PIN page promises.
inline constexpr size_t kMinNewPinLength = 6;
inline constexpr size_t kMaxNewPinLength = 16;
inline constexpr uint32_t kMaxRecordCount = 10;  // uMaxCount
inline constexpr uint32_t kMaxEnrollCount = 16;  // bound on uEnrollCount and capture count
inline constexpr uint32_t kMatchFailureLimit = 5;
// Wrong device authentications before the key starts to make the next one wait, the
// first wait, and the longest.
inline constexpr uint32_t kDevAuthFreeFailures = 3;
inline constexpr std::chrono::milliseconds kDevAuthFirstDelay{100};
inline constexpr std::chrono::milliseconds kDevAuthMaxDelay{30000};
inline constexpr uint32_t kDevAuthMaxFailures = 1000000;
inline constexpr size_t kMaxFingerNameBytes = 64;  // a virtual finger's name
inline constexpr size_t kMaxIdentityBytes = 128;   // a framework identity (SID text)
inline constexpr std::string_view kApplicationName = "DEFAULT";
inline constexpr std::string_view kContainerName = "DEFAULT";

// How long register, match and capture wait for a placement, and how long a status
// poll waits for a change while a finger rests.
inline constexpr std::chrono::milliseconds kSampleWait{250};
inline constexpr std::chrono::milliseconds kStatusWait{20};

// Settings of a new key.
struct KeyOptions {
  std::string serial;  // empty: a random serial (see NewSerial)
  uint16_t vendorId = kDefaultVendorId;
  uint16_t productId = kDefaultProductId;
  uint32_t enrollCount = kDefaultEnrollCount;    // touches per V_FP_Register enrolment, 1..16
  uint32_t captureCount = kDefaultCaptureCount;  // captures per framework enrolment, 1..16
  std::string factoryPin{kFactoryPin};
  std::string factoryAdminPin{kFactoryAdminPin};
  bool plugged = true;
};

struct PinInfo {
  uint32_t maxRetries = kPinMaxRetries;
  uint32_t remainingRetries = 0;
  bool isDefault = false;
};

// The list V_FP_GetInfo reports.
struct FingerInfo {
  uint32_t enrollCount = 0;
  uint32_t maxCount = kMaxRecordCount;
  std::vector<FP_RECORD> records;  // at most FP_MAX_RECORDS, by ascending uId
};

// One record as the status snapshot shows it.
struct RecordStatus {
  uint32_t id = 0;
  std::string name;
  uint32_t attr = 0;
  std::string owner;   // framework identity for FP_ATTR_WBF records, else empty
  std::string finger;  // the virtual finger this record matches
};

// An enrolment in progress: the record id (V_FP_Register) or sub-factor (framework)
// and the touches or captures accepted so far.
struct EnrollmentStatus {
  bool running = false;
  uint32_t id = 0;
  uint32_t accepted = 0;
};

// Who asks: the daemon passes its peer's process id, so that an enrolment left by a
// process that went away can be discarded. 0 for callers that do not say.
using CallerId = uint64_t;

// Everything the command-line tool shows about one key.
struct KeyStatus {
  std::string serial;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string deviceInterfaceName;
  bool plugged = false;
  bool pinDefault = false;
  uint32_t pinRetriesLeft = 0;
  uint32_t pinMaxRetries = kPinMaxRetries;
  bool adminPinDefault = false;
  uint32_t adminPinRetriesLeft = 0;
  uint32_t adminPinMaxRetries = kAdminPinMaxRetries;
  uint32_t matchFailures = 0;
  bool hasKeyPair = false;
  std::string publicKeyFingerprint;  // SKF_PUBKEY_DIGEST_BYTES of SHA-256(x || y) in hex, or empty
  uint32_t enrollCount = 0;
  uint32_t maxCount = kMaxRecordCount;
  uint32_t captureCount = 0;
  bool fingerResting = false;
  std::string restingFinger;
  std::vector<RecordStatus> records;
  EnrollmentStatus deviceEnrollment;
  EnrollmentStatus wbfEnrollment;
  uint32_t sensorWaiters = 0;  // register, match and capture calls waiting for a touch
};

using ControlFrame = std::array<uint8_t, 512>;

struct KeyState;  // the persistent state (KeyState.h)
struct PinHash;   // a salted slow hash of a PIN (PinHash.h)
class Sensor;     // placements of virtual fingers (Sensor.h)

class VirtualKey;

// Outcome of opening or creating a key. On failure key is null, code says why:
// SAR_FILE_NOT_EXIST (no state file), SAR_FILE_ALREADY_EXIST (create over an existing
// one), SAR_READFILEERR (the file could not be read or parsed; it was renamed to
// movedAsideTo), SAR_WRITEFILEERR, SAR_INVALIDPARAMERR (bad options).
struct OpenResult {
  uint32_t code = SAR_OK;
  std::unique_ptr<VirtualKey> key;
  std::string error;  // a sentence for logs; never holds secrets
  std::filesystem::path movedAsideTo;
};

class VirtualKey {
 public:
  // Loads a key from its state file. A file saved before the administrator PIN or the
  // login key existed gets factoryAdminPin and a new login key, saved at once.
  static OpenResult Open(const std::filesystem::path& stateFile,
                         std::string_view factoryAdminPin = kFactoryAdminPin);
  // Makes a new key in factory state and saves it; refuses an existing file.
  static OpenResult Create(const std::filesystem::path& stateFile, const KeyOptions& options);

  ~VirtualKey();
  VirtualKey(const VirtualKey&) = delete;
  VirtualKey& operator=(const VirtualKey&) = delete;

  // ---- Identity and presence ----------------------------------------------------------
  std::string Serial() const;
  uint16_t VendorId() const;
  uint16_t ProductId() const;
  const std::filesystem::path& StateFile() const { return stateFile_; }
  // "\\?\USB#VID_2FD0&PID_0001#SERIAL#{A4304971-5FE6-4A35-8223-550C7F9C8F0E}"
  std::string DeviceInterfaceName() const;
  // "USB\VID_2FD0&PID_0001\SERIAL": the biometric unit's device instance id.
  std::string DeviceInstanceId() const;
  bool IsPlugged() const;
  // Saves the plugged flag; SAR_WRITEFILEERR when it cannot be saved.
  uint32_t SetPlugged(bool plugged);
  // Back to factory state (new PIN, no key pair, no records, a new login key); keeps
  // serial, ids, counts and the plugged flag. Ends any running enrolment.
  uint32_t Reset(std::string_view factoryPin = kFactoryPin,
                 std::string_view factoryAdminPin = kFactoryAdminPin);

  // ---- Applications and containers -----------------------------------------------------
  // SAR_OK for "DEFAULT", else SAR_APPLICATION_NOT_EXISTS.
  static uint32_t CheckApplication(std::string_view name);
  // SAR_OK for "DEFAULT", else SAR_FILE_NOT_EXIST: the standard has no container code
  // of its own, and a container is a named object of the application like a file.
  static uint32_t CheckContainer(std::string_view name);

  // ---- User PIN -------------------------------------------------------------------------
  uint32_t GetPinInfo(PinInfo* info) const;
  // SAR_OK; SAR_PIN_INCORRECT with *retriesLeft; SAR_PIN_LOCKED. The counter is lowered
  // on disk before the PIN is checked. A success also clears the match-failure lock.
  uint32_t VerifyPin(std::string_view pin, uint32_t* retriesLeft);
  // As VerifyPin for the old PIN; SAR_PIN_LEN_RANGE for a new PIN shorter than
  // kMinNewPinLength or longer than kMaxNewPinLength characters or kMaxPinBytes bytes
  // (checked before the old PIN is tried, costing no attempt; *retriesLeft unchanged).
  uint32_t ChangePin(std::string_view oldPin, std::string_view newPin, uint32_t* retriesLeft);

  // ---- Administrator PIN (VirtualKeyAdminPin.cpp) ------------------------------------------
  // The same rules as the user PIN's, on its own counter. A locked administrator PIN
  // stays locked until the key is reset.
  uint32_t GetAdminPinInfo(PinInfo* info) const;
  uint32_t VerifyAdminPin(std::string_view pin, uint32_t* retriesLeft);
  uint32_t ChangeAdminPin(std::string_view oldPin, std::string_view newPin, uint32_t* retriesLeft);
  // With the right administrator PIN: newUserPin becomes the user PIN, its counter and
  // the match-failure lock start afresh, and the key pair and records stay. Spends an
  // administrator attempt like VerifyAdminPin (*retriesLeft: the administrator's tries);
  // SAR_PIN_LEN_RANGE for a new user PIN out of the rules, costing no attempt.
  uint32_t UnblockPin(std::string_view adminPin, std::string_view newUserPin,
                      uint32_t* retriesLeft);

  // ---- SM2 key pair ---------------------------------------------------------------------
  // New key pair from 16 random bytes; *words receives the 12 words, single-spaced.
  // The caller wipes *words (secrets::Wipe) once it has passed them on.
  uint32_t GenerateKeyPair(std::string* words, ECCPUBLICKEYBLOB* blob);
  // Key pair from words separated by runs of spaces, CR or LF, any letter case.
  // SAR_INDATAERR for an unknown word, a wrong count or a wrong checksum; nothing changes.
  uint32_t RecoverKeyPair(std::string_view words, ECCPUBLICKEYBLOB* blob);
  // SAR_KEYNOTFOUNTERR while there is no key pair.
  uint32_t ExportPublicKey(ECCPUBLICKEYBLOB* blob) const;

  // ---- The token's own functions (VirtualKeyToken.cpp) -----------------------------------
  // The private key never leaves the key: these run it here. The caller checks that the
  // asking session is in the user state.
  bool HasKeyPair() const;
  // SM2 signature of a 32-byte digest. SAR_KEYNOTFOUNTERR without a key pair,
  // SAR_INDATALENERR for another length.
  uint32_t SignDigest(std::span<const uint8_t> digest, std::array<uint8_t, 32>* r,
                      std::array<uint8_t, 32>* s) const;
  // Unwraps an SM2 ciphertext. SAR_KEYNOTFOUNTERR without a key pair; SAR_INDATAERR for
  // a ciphertext that this key pair did not make.
  uint32_t DecryptWithKeyPair(const sm2::Ciphertext& cipher, std::vector<uint8_t>* plain) const;
  // Device authentication: SAR_OK when cryptogram is challenge encrypted with the device
  // authentication key in SM4-ECB (both 16 bytes), else SAR_FAIL. Wrong answers are
  // counted in the key's saved state, so a restart does not forgive them; from the
  // kDevAuthFreeFailures-th on, each makes the key refuse every answer (SAR_FAIL,
  // unchecked) for a while that doubles with each further one. A right answer clears
  // the count.
  uint32_t AuthenticateDevice(std::span<const uint8_t> challenge,
                              std::span<const uint8_t> cryptogram);
  uint32_t DevAuthFailures() const;
  // How long the key refuses device authentication after that many wrong answers.
  static std::chrono::milliseconds DevAuthDelay(uint32_t failures);
  // A new 16-byte device authentication key, saved with the key.
  uint32_t ChangeDevAuthKey(std::span<const uint8_t> key);
  std::string Label() const;
  // SAR_NAMELENERR above kMaxLabelBytes bytes or with a zero byte.
  uint32_t SetLabel(std::string_view label);
  // Bytes of the saved state: what the key's store holds.
  size_t StoredBytes() const;

  // ---- Fingerprint store (V_FP_*) ---------------------------------------------------------
  uint32_t GetFingerInfo(FingerInfo* info) const;
  // FP_ERR_ID when no record has that id.
  uint32_t SetAttr(uint32_t id, uint32_t attr);
  // One touch of the enrolment of record (uId, name, uAttr): waits up to kSampleWait
  // for an unused placement. 0 per accepted touch; the record is stored after the
  // enrollCount-th. kFpErrNoFinger, kFpErrBadTouch, kFpErrFingerRefused,
  // kFpErrStopped (woken by StopRegister), FP_ERR_ID (uId >= 10 or taken),
  // SAR_NO_ROOM (store full), SAR_NAMELENERR (name not terminated inside 32 bytes).
  // A call for another record or from another caller starts the enrolment over.
  uint32_t Register(const FP_RECORD& record, CallerId caller = 0);
  // Ends the enrolment of id and wakes a waiting Register at once. SAR_OK also when no
  // enrolment runs; FP_ERR_ID when another id is being enrolled.
  uint32_t StopRegister(uint32_t id);
  // *status 1 while a finger rests, else 0; waits up to kStatusWait for a change while
  // a finger rests, so a polling loop sleeps inside the key.
  uint32_t GetStatus(uint32_t* status);
  // One match attempt: waits up to kSampleWait for an unused placement. 0 (*matchedId
  // set) for a stored finger with FP_ATTR_CRYPTO; FP_ERR_NO_PERMISSION for a stored
  // finger without it; FP_ERR_NO_MATCH for an unknown finger; kFpErrBadTouch;
  // kFpErrNoFinger. The kMatchFailureLimit-th unknown finger in a row answers
  // SAR_PIN_LOCKED, and so does every attempt after it (still after waiting for a
  // placement) until VerifyPin or ChangePin succeeds. The run is saved with the key.
  uint32_t Match(uint32_t* matchedId);

  // ---- Login proofs (VirtualKeyLogin.cpp) -----------------------------------------------
  // The public half of the login key, which the key makes when it is made or reset and
  // never lets out.
  void LoginPublicKey(sm2::Scalar* x, sm2::Scalar* y) const;
  // One login attempt for identity: waits up to kSampleWait for an unused placement
  // and matches it against identity's FP_ATTR_WBF records only. SAR_OK with
  // proof->recordId and an SM2 signature by the login key over
  // proto::loginProofMessage(challenge, identity, recordId, serial) (SM3 with the Z value
  // of kLoginSignerId). FP_ERR_NO_MATCH for a finger that is none of identity's login
  // records, counted in the match-failure run like Match's misses (a success ends the
  // run); SAR_PIN_LOCKED once the run reaches kMatchFailureLimit; kFpErrNoFinger;
  // kFpErrBadTouch; kFpErrNoLoginRecord (after the wait, taking no placement) when
  // identity has no login record here; SAR_INVALIDPARAMERR for a challenge that is not
  // 32 bytes or an empty identity.
  struct LoginProof {
    uint32_t recordId = 0;
    sm2::Scalar r{};
    sm2::Scalar s{};
  };
  uint32_t ProveLogin(std::string_view identity, std::span<const uint8_t> challenge,
                      LoginProof* proof);

  // ---- Sensor (driven by the vkey command) -------------------------------------------------
  // Places the named virtual finger (lifting any finger resting). bad marks the
  // placement as a poor image. SAR_INVALIDPARAMERR for an empty or over-long name.
  uint32_t Touch(std::string_view fingerName, bool bad = false);
  void Lift();

  // ---- Biometric-framework side -------------------------------------------------------------
  // Starts an enrolment of sub-factor 1..10 (record id subFactor - 1, which must be
  // free) for identity; replaces an earlier one that has not been committed.
  uint32_t WbfEnrollBegin(std::string_view identity, uint32_t subFactor, CallerId caller = 0);
  // One capture: kWinBioMoreData, kWinBioOk once captureCount good captures are in,
  // kWinBioBadCapture with *rejectDetail, kWinBioCanceled (WbfCancel, at once),
  // kWinBioNoSampleYet when no placement came within wait (the client asks again),
  // kWinBioInvalidDeviceState without an enrolment.
  uint32_t WbfEnrollCapture(uint32_t* rejectDetail, std::chrono::milliseconds wait = kSampleWait);
  // Stores record (subFactor - 1) with FP_ATTR_WBF and the identity as owner.
  uint32_t WbfEnrollCommit();
  uint32_t WbfEnrollDiscard();
  // Cancels the running enrolment: a waiting capture answers kWinBioCanceled at once,
  // and so does every later capture until the enrolment is discarded or begun anew.
  uint32_t WbfCancel();
  // Sub-factors (id + 1) of the identity's FP_ATTR_WBF records, ascending.
  uint32_t WbfEnumEnrollments(std::string_view identity, std::vector<uint32_t>* subFactors) const;
  // Deletes the identity's FP_ATTR_WBF records (all, or one sub-factor).
  uint32_t WbfDeleteTemplates(std::string_view identity, uint32_t subFactor = kWinBioSubtypeAny);
  // A vendor command frame (0x72, 0x73, 0x74, 0x76); the answer carries the status at
  // offset 8 (0x9000 on success). Returns kWinBioOk: the frame itself always travels.
  // The commands that delete records (0x72, 0x76) run only with userState (the caller
  // checks it); without it they answer SAR_USER_NOT_LOGGED_IN as the status and change
  // nothing.
  uint32_t ControlUnit(const ControlFrame& in, ControlFrame* out, bool userState);

  // Discards the enrolments (either kind) that caller started, as StopRegister and
  // WbfEnrollDiscard would, and wakes their waiting calls: the caller has gone away.
  void AbandonEnrollments(CallerId caller);

  // ---- Status snapshot ------------------------------------------------------------------------
  KeyStatus GetKeyStatus() const;

 private:
  VirtualKey(std::filesystem::path stateFile, std::unique_ptr<KeyState> state);

  struct DeviceEnrollment;
  struct WbfEnrollment;

  // Writes next to disk and makes it current; SAR_WRITEFILEERR leaves state unchanged.
  uint32_t CommitLocked(std::unique_ptr<KeyState> next);
  std::unique_ptr<KeyState> CopyStateLocked() const;
  // Spends one PIN attempt on pin; with newPin set, replaces the PIN on success.
  uint32_t SpendPinAttempt(std::string_view pin, const std::string_view* newPin,
                           uint32_t* retriesLeft);
  // The same for the administrator PIN. With newAdminPin set it replaces the
  // administrator PIN; with newUserPin set it replaces the user PIN and restores its tries.
  uint32_t SpendAdminPinAttempt(std::string_view pin, const std::string_view* newAdminPin,
                                const std::string_view* newUserPin, uint32_t* retriesLeft);
  // Both of them: spends one try of the counter `retries` on the PIN stored in `stored`.
  // On a match the counter is restored to maxRetries and `onMatch` amends the state that
  // is saved, given the hash of `replacement` (made only when replacement is set).
  uint32_t SpendAttempt(std::string_view pin, uint32_t KeyState::*retries,
                        PinHash KeyState::*stored, uint32_t maxRetries,
                        const std::string_view* replacement,
                        const std::function<void(KeyState&, const PinHash&)>& onMatch,
                        uint32_t* retriesLeft);
  uint32_t StoreKeyPair(std::span<const uint8_t> seed, ECCPUBLICKEYBLOB* blob);
  bool FingerStoredLocked(std::string_view finger) const;
  // Ends both enrolments and wakes every waiter.
  void EndEnrollmentsLocked();
  uint32_t ControlDeleteOneLocked(uint8_t id);
  uint32_t ControlClearWbfLocked();

  const std::filesystem::path stateFile_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;  // sensor, stop, cancel and enrolment events
  std::unique_ptr<KeyState> state_;
  std::unique_ptr<Sensor> sensor_;
  std::unique_ptr<DeviceEnrollment> deviceEnrollment_;
  std::unique_ptr<WbfEnrollment> wbfEnrollment_;
  uint64_t deviceEpoch_ = 0;  // bumped when a device enrolment is stopped or replaced
  uint64_t wbfEpoch_ = 0;     // bumped when a framework enrolment is cancelled or replaced
  uint32_t sensorWaiters_ = 0;
  // No device authentication is checked before then; a key loaded with failures on
  // record starts its wait when it is loaded.
  std::chrono::steady_clock::time_point devAuthNotBefore_;
};

// ---- State directory ---------------------------------------------------------------------
// Each key lives in <dir>/<serial>.vkey; a serial is 1 to 32 letters or digits.
inline constexpr std::string_view kStateFileSuffix = ".vkey";
bool IsValidSerial(std::string_view serial);
std::filesystem::path StateFileFor(const std::filesystem::path& dir, std::string_view serial);
// Serials of the state files in dir, sorted; files aside (".corrupt-...") are skipped.
std::vector<std::string> ListKeySerials(const std::filesystem::path& dir);
// A fresh random serial: "VK" and 10 upper-case hex digits.
std::string NewSerial();

}  // namespace vkey

#endif  // VKEY_CORE_VIRTUALKEY_H
