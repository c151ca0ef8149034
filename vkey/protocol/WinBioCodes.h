// Results of the key's biometric-framework side. The model produces them, the daemon
// sends them on the socket as they are, and the framework client (platform/winbio)
// hands them on to its callers unchanged, so every layer takes them from here.
#ifndef VKEY_CORE_WINBIOCODES_H
#define VKEY_CORE_WINBIOCODES_H

#include <cstdint>

namespace vkey {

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
inline constexpr uint32_t kWinBioAccessDenied = 0x80070005u;          // E_ACCESSDENIED
inline constexpr uint32_t kWinBioWriteFailed = 0x8007001Du;           // state could not be saved
// A capture that saw no placement within its bounded wait; the client asks again.
// The key's own "no finger" code (FP_ERR_NO_FINGER), so it can never be mistaken for
// a framework result.
inline constexpr uint32_t kWinBioNoSampleYet = 0x0B000005u;

// Reject details of a bad capture.
inline constexpr uint32_t kRejectPoorQuality = 7;    // the touch was marked bad
inline constexpr uint32_t kRejectMergeFailure = 10;  // other finger, or a finger already stored

inline constexpr uint32_t kWinBioSubtypeAny = 0xFFu;

}  // namespace vkey

#endif  // VKEY_CORE_WINBIOCODES_H
