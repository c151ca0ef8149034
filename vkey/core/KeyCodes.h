// Result codes the software key answers beyond those of the binary interface
// header. The biometric-framework codes sit beside them (WinBioCodes.h).
#ifndef VKEY_CORE_KEYCODES_H
#define VKEY_CORE_KEYCODES_H

#include <cstdint>

#include "common/SkfAbi/SkfApi.h"
#include "vkey/protocol/WinBioCodes.h"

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

// A login proof for a user who has no login record on this key.
inline constexpr uint32_t kFpErrNoLoginRecord = 0x0B000008u;

static_assert(kWinBioNoSampleYet == FP_ERR_NO_FINGER);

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
