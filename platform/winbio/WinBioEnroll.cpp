// Enrolment of the calling user's template, and cancel.
#include <unistd.h>

#include <cstring>
#include <unordered_map>

#include "platform/system/ProcessToken.h"
#include "platform/winbio/ServiceInternal.h"
#include "platform/winbio/SessionTable.h"
#include "platform/winbio/UnitRegistry.h"
#include "platform/winbio/WinBio.h"
#include "vkey/protocol/WinBioCodes.h"

namespace winbio {
namespace {

// The session enrolling on each unit: the key holds one enrolment at a time, and a
// second begin would silently replace the first.
std::mutex g_enrolMutex;
std::unordered_map<WINBIO_UNIT_ID, WINBIO_SESSION_HANDLE>& Enrolling() {
  static auto* map = new std::unordered_map<WINBIO_UNIT_ID, WINBIO_SESSION_HANDLE>;
  return *map;
}

// Check and claim are one step under the mutex: try_emplace leaves an existing entry alone and
// reports false, so a second claim fails even when it comes from the session that holds the unit.
bool ClaimUnit(WINBIO_UNIT_ID unitId, WINBIO_SESSION_HANDLE handle) {
  std::lock_guard lock(g_enrolMutex);
  return Enrolling().try_emplace(unitId, handle).second;
}

void FreeUnit(WINBIO_UNIT_ID unitId, WINBIO_SESSION_HANDLE handle) {
  std::lock_guard lock(g_enrolMutex);
  auto it = Enrolling().find(unitId);
  // The handle is compared so that a session clears only its own claim, not one that another
  // session has made on the unit since.
  if (it != Enrolling().end() && it->second == handle) Enrolling().erase(it);
}

// Ends the session's enrolment locally; the caller has told the key.
void ForgetEnrolment(Session& session) {
  WINBIO_UNIT_ID unit = 0;
  {
    std::lock_guard lock(session.mutex);
    unit = session.enrollUnit;
    session.enrollUnit = 0;
    session.enrollSerial.clear();
  }
  // The claim is dropped after session.mutex is released, so the two mutexes are not held
  // together. A second call finds enrollUnit already 0 and frees nothing.
  if (unit != 0) FreeUnit(unit, session.handle);
}

// Copies the serial out, so that callers can talk to the daemon without holding the session's
// mutex during a long wait.
bool EnrolmentOf(Session& session, std::string& serial) {
  std::lock_guard lock(session.mutex);
  serial = session.enrollSerial;
  return session.enrollUnit != 0;
}

void FillCallerIdentity(WINBIO_IDENTITY& identity) {
  // Zeroing first leaves the bytes behind the SID at 0, whatever its length.
  std::memset(&identity, 0, sizeof(identity));
  const std::size_t size = platform::MakeUnixUserSid(static_cast<std::uint32_t>(::getuid()),
                                                     identity.Value.AccountSid.Data,
                                                     sizeof(identity.Value.AccountSid.Data));
  identity.Type = WINBIO_ID_TYPE_SID;
  identity.Value.AccountSid.Size = static_cast<std::uint32_t>(size);
}

}  // namespace

void AbandonEnrolment(Session& session) {
  std::string serial;
  if (!EnrolmentOf(session, serial)) return;
  // Discarding also wakes a capture waiting on the key.
  Service()->enrollDiscard(serial);
  // Runs whatever the daemon answered, unlike in WinBioEnrollDiscard: the session is going away,
  // and a claim left behind would keep the unit blocked for others.
  ForgetEnrolment(session);
}

}  // namespace winbio

using winbio::Service;

HRESULT WinBioEnrollBegin(WINBIO_SESSION_HANDLE SessionHandle, WINBIO_BIOMETRIC_SUBTYPE SubFactor,
                          WINBIO_UNIT_ID UnitId) {
  auto session = winbio::Sessions().find(SessionHandle);
  if (!session) return E_HANDLE;
  if (SubFactor < WINBIO_FINGER_MIN || SubFactor > WINBIO_FINGER_MAX) {
    return WINBIO_E_INVALID_SUBFACTOR;
  }
  if (UnitId == 0) return E_INVALIDARG;
  std::string serial;
  // Only the registry is consulted; whether the key is still plugged is left to the daemon's
  // answer to enrollBegin.
  if (!winbio::SerialOfUnit(UnitId, serial)) return WINBIO_E_INVALID_UNIT;
  {
    std::lock_guard lock(session->mutex);
    // This check is per session, whichever unit it is enrolling on; the claim below is per unit,
    // whichever session asks.
    if (session->enrollUnit != 0) return WINBIO_E_ENROLLMENT_IN_PROGRESS;
  }
  if (!winbio::ClaimUnit(UnitId, SessionHandle)) return WINBIO_E_ENROLLMENT_IN_PROGRESS;
  const std::uint32_t code =
      Service()->enrollBegin(serial, platform::CurrentUserSidText(), SubFactor);
  if (code != vkey::kWinBioOk) {
    // The claim was taken before the daemon was asked, so a refused begin must give it back, or
    // later begins on this unit would answer that an enrolment is in progress.
    winbio::FreeUnit(UnitId, SessionHandle);
    return winbio::FromKeyResult(code);
  }
  std::lock_guard lock(session->mutex);
  // Recorded only after the key accepted, so until then capture, commit and discard answer
  // WINBIO_E_INVALID_DEVICE_STATE.
  session->enrollUnit = UnitId;
  session->enrollSerial = serial;
  return S_OK;
}

HRESULT WinBioEnrollCapture(WINBIO_SESSION_HANDLE SessionHandle,
                            WINBIO_REJECT_DETAIL* RejectDetail) {
  auto session = winbio::Sessions().find(SessionHandle);
  if (!session) return E_HANDLE;
  if (!RejectDetail) return E_POINTER;
  std::string serial;
  if (!winbio::EnrolmentOf(*session, serial)) return WINBIO_E_INVALID_DEVICE_STATE;
  *RejectDetail = 0;
  auto client = Service();
  // The key waits a short while for a touch per call; asking again keeps the capture
  // open as long as the person needs, and a cancel ends either wait at once.
  for (;;) {
    {
      std::lock_guard lock(session->mutex);
      if (session->closed || session->cancelPending) {
        // The flag is used up here, so one cancel ends one capture and the next call waits
        // normally.
        session->cancelPending = false;
        return WINBIO_E_CANCELED;
      }
    }
    std::uint32_t detail = 0;
    const std::uint32_t code = client->enrollCapture(serial, detail);
    if (code == vkey::kWinBioNoSampleYet) continue;
    if (code == vkey::kWinBioCanceled) {
      std::lock_guard lock(session->mutex);
      // The cancel that woke the key has set the flag as well; left set, it would also end the
      // next capture.
      session->cancelPending = false;
      return WINBIO_E_CANCELED;
    }
    if (code == vkey::kWinBioBadCapture) *RejectDetail = detail;
    // More-data and success codes leave through here too, as FromKeyResult passes them unchanged.
    // The enrolment stays open after each of them, so the caller can capture again after a
    // rejected sample.
    return winbio::FromKeyResult(code);
  }
}

HRESULT WinBioEnrollCommit(WINBIO_SESSION_HANDLE SessionHandle, WINBIO_IDENTITY* Identity,
                           WINBIO_BOOLEAN* IsNewTemplate) {
  auto session = winbio::Sessions().find(SessionHandle);
  if (!session) return E_HANDLE;
  std::string serial;
  if (!winbio::EnrolmentOf(*session, serial)) return WINBIO_E_INVALID_DEVICE_STATE;
  const std::uint32_t code = Service()->enrollCommit(serial);
  // A failed commit keeps the enrolment and the unit's claim, so the caller can try again or
  // discard.
  if (code != vkey::kWinBioOk) return winbio::FromKeyResult(code);
  winbio::ForgetEnrolment(*session);
  // The identity is built from the process's user id, not read back from the key.
  if (Identity) winbio::FillCallerIdentity(*Identity);
  if (IsNewTemplate) *IsNewTemplate = 1;
  return S_OK;
}

HRESULT WinBioEnrollDiscard(WINBIO_SESSION_HANDLE SessionHandle) {
  auto session = winbio::Sessions().find(SessionHandle);
  if (!session) return E_HANDLE;
  std::string serial;
  if (!winbio::EnrolmentOf(*session, serial)) return WINBIO_E_INVALID_DEVICE_STATE;
  const std::uint32_t code = Service()->enrollDiscard(serial);
  // On failure the session still counts as enrolling and the unit stays claimed, until a later
  // discard or commit succeeds or the session closes.
  if (code != vkey::kWinBioOk) return winbio::FromKeyResult(code);
  winbio::ForgetEnrolment(*session);
  return S_OK;
}

HRESULT WinBioCancel(WINBIO_SESSION_HANDLE SessionHandle) {
  auto session = winbio::Sessions().find(SessionHandle);
  if (!session) return E_HANDLE;
  std::string serial;
  {
    std::lock_guard lock(session->mutex);
    // Set before the daemon is called. If a capture has just passed its check and the daemon's
    // cancel comes before its wait begins, that wait runs out without a sample and the loop then
    // finds the flag.
    session->cancelPending = true;
    serial = session->enrollSerial;
  }
  // Wakes a capture that waits on the key; one between two waits sees the flag.
  if (!serial.empty()) {
    const std::uint32_t code = Service()->cancel(serial);
    // Other codes are not reported, since the flag is already set and ends the capture on its next
    // pass.
    if (code == vkey::client::kNoDaemon) return winbio::FromKeyResult(code);
  }
  return S_OK;
}
