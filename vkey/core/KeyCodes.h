// Result codes the software key answers beyond those of the binary interface
// header, and the biometric-framework codes of its enrolment side.
#ifndef VKEY_CORE_KEYCODES_H
#define VKEY_CORE_KEYCODES_H

#include <cstdint>

#include "common/Dev/SkfApi.h"

namespace vkey {

// ---- Vendor fingerprint codes chosen by this key ---------------------------------
// A touch during enrolment by a finger other than the enrolment's first one, or by a
// finger the store already holds. The tool's enrolment loop treats it like any other
// refused touch and asks again at once; the next register call then waits for a new
// placement, so the loop never spins.
inline constexpr uint32_t kFpErrFingerRefused = 0x0B000006u;
// A touch marked bad (poor image) during enrolment or match: FP_ERR_IMAGE.
inline constexpr uint32_t kFpErrBadTouch = FP_ERR_IMAGE;
// Register, match and capture found no unused placement within the sample wait.
inline constexpr uint32_t kFpErrNoFinger = FP_ERR_NO_FINGER;
// A register call woken by StopRegister, or called for a stopped enrolment.
inline constexpr uint32_t kFpErrStopped = FP_ERR_STOPPED;

// ---- Biometric-framework results --------------------------------------------------
inline constexpr uint32_t kWinBioOk = 0x00000000u;                    // S_OK
inline constexpr uint32_t kWinBioMoreData = 0x00090001u;              // WINBIO_I_MORE_DATA
inline constexpr uint32_t kWinBioCanceled = 0x80098004u;              // WINBIO_E_CANCELED
inline constexpr uint32_t kWinBioEnrollmentInProgress = 0x80098007u;  // another enrolment runs
inline constexpr uint32_t kWinBioBadCapture = 0x80098008u;            // WINBIO_E_BAD_CAPTURE
inline constexpr uint32_t kWinBioInvalidDeviceState = 0x8009800Fu;    // no enrolment / incomplete
inline constexpr uint32_t kWinBioDatabaseFull = 0x80098018u;          // WINBIO_E_DATABASE_FULL
inline constexpr uint32_t kWinBioDuplicateTemplate = 0x8009802Bu;     // record id already used
inline constexpr uint32_t kWinBioInvalidSubFactor = 0x8009804Bu;      // sub-factor not 1..10
inline constexpr uint32_t kWinBioInvalidArg = 0x80070057u;            // E_INVALIDARG
inline constexpr uint32_t kWinBioWriteFailed = 0x8007001Du;           // state could not be saved
// A capture that saw no placement within its bounded wait; the client asks again.
// Chosen from the key's own "no finger" code so it can never be mistaken for a
// framework result.
inline constexpr uint32_t kWinBioNoSampleYet = FP_ERR_NO_FINGER;

// Reject details of a bad capture.
inline constexpr uint32_t kRejectPoorQuality = 7;    // the touch was marked bad
inline constexpr uint32_t kRejectMergeFailure = 10;  // other finger, or a finger already stored

inline constexpr uint32_t kWinBioSubtypeAny = 0xFFu;

// ---- Vendor control frames ----------------------------------------------------------
inline constexpr uint32_t kControlHeader = 0x33100153u;
inline constexpr uint8_t kControlDeleteOne = 0x72;
inline constexpr uint8_t kControlEnrollInfo = 0x73;
inline constexpr uint8_t kControlListIds = 0x74;
inline constexpr uint8_t kControlClearWbf = 0x76;

// Status words at offset 8 of a response (smart-card style).
inline constexpr uint32_t kControlStatusOk = 0x9000u;
inline constexpr uint32_t kControlStatusBadHeader = 0x6E00u;    // header or fixed bytes wrong
inline constexpr uint32_t kControlStatusBadCommand = 0x6D00u;   // unknown command code
inline constexpr uint32_t kControlStatusBadParam = 0x6A86u;     // parameter out of range
inline constexpr uint32_t kControlStatusNotFound = 0x6A88u;     // 0x72 for an id with no record
inline constexpr uint32_t kControlStatusWriteFailed = 0x6581u;  // state could not be saved

}  // namespace vkey

#endif  // VKEY_CORE_KEYCODES_H
