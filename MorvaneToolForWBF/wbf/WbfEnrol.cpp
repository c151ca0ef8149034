#include "MorvaneToolForWBF/wbf/WbfEnrol.h"

#include "MorvaneToolForWBF/wbf/Diagnostics.h"
#include "MorvaneToolForWBF/wbf/SensorControl.h"
#include "MorvaneToolForWBF/wbf/UserIdentity.h"

namespace {

unsigned Hex(HRESULT hr) {
  return static_cast<unsigned>(hr);
}

// Clears the running flag on every way out of the thread.
class RunningGuard {
 public:
  explicit RunningGuard(std::atomic<bool>& running) : running_(running) {}
  ~RunningGuard() { running_ = false; }
  RunningGuard(const RunningGuard&) = delete;
  RunningGuard& operator=(const RunningGuard&) = delete;

 private:
  std::atomic<bool>& running_;
};

void Commit(IWbfEnrolSink& sink, WINBIO_SESSION_HANDLE session) {
  sink.SetEnrolMessage(L"");
  WbfDiag("\n Committing enrollment...\n");
  WINBIO_IDENTITY identity{};
  WINBIO_BOOLEAN isNewTemplate = 0;
  const HRESULT hr = WinBioEnrollCommit(session, &identity, &isNewTemplate);
  if (FAILED(hr)) WbfDiag("\n WinBioEnrollCommit failed. hr = 0x%x\n", Hex(hr));
  // The row appears only if the key now holds the record; a failed commit adds none.
  sink.AddPendingFingerprint();
}

void Discard(IWbfEnrolSink& sink, WINBIO_SESSION_HANDLE session) {
  const HRESULT hr = WinBioEnrollDiscard(session);
  if (FAILED(hr)) WbfDiag("\n WinBioEnrollDiscard failed. hr = 0x%x\n", Hex(hr));
  sink.SetEnrolMessage(L" ");
}

// Captures until the template is complete, then commits; discards on a stop or a
// failure.
void CaptureLoop(IWbfEnrolSink& sink, WINBIO_SESSION_HANDLE session, WINBIO_UNIT_ID unit,
                 int samples) {
  std::atomic<bool>& running = sink.EnrolRunning();
  int counter = 0;
  for (;;) {
    // A stop that came before the session was published cannot cancel the capture,
    // so it is checked before waiting for a touch.
    if (!running) {
      WbfDiag("\n Discarding enrollment...\n\n");
      Discard(sink, session);
      return;
    }
    WINBIO_REJECT_DETAIL reject = 0;
    const HRESULT hr = WinBioEnrollCapture(session, &reject);
    WbfDiag("\n Sample %d captured from unit number %d.", counter, static_cast<int>(unit));
    if (!running) {
      WbfDiag("\n Discarding enrollment...\n\n");
      Discard(sink, session);
      return;
    }
    if (hr == WINBIO_I_MORE_DATA) {
      WbfDiag("\n    More data required.\n");
      ++counter;
      sink.SetEnrolMessage(WbfPromptText(WbfPrompt::MoreData, counter, samples));
      if (counter == samples) {
        Commit(sink, session);
        return;
      }
    } else if (SUCCEEDED(hr)) {
      WbfDiag("\n    Template completed.\n");
      Commit(sink, session);
      return;
    } else if (hr == WINBIO_E_BAD_CAPTURE) {
      sink.SetEnrolMessage(WbfPromptText(WbfPrompt::BadCapture, counter, samples));
      WbfDiag("\n  Error: Bad capture; reason: %d", static_cast<int>(reject));
    } else {
      WbfDiag("\n WinBioEnrollCapture failed. hr = 0x%x", Hex(hr));
      Discard(sink, session);
      return;
    }
  }
}

// Steps from the identity to the end of the enrolment; the caller closes the session.
void Enrol(IWbfEnrolSink& sink, WINBIO_UNIT_ID unit, int freeId, int samples) {
  WINBIO_IDENTITY identity{};
  GetCurrentUserIdentity(&identity);
  WINBIO_SESSION_HANDLE session = 0;
  HRESULT hr = WinBioOpenSession(WINBIO_TYPE_FINGERPRINT, WINBIO_POOL_SYSTEM, WINBIO_FLAG_DEFAULT,
                                 nullptr, 0, WINBIO_DB_DEFAULT, &session);
  if (FAILED(hr)) {
    WbfDiag("\n WinBioOpenSession failed. ");
    WbfDiag("hr = 0x%x\n", Hex(hr));
    return;
  }
  sink.WbfSession() = session;

  WbfDiag("\n Starting enrollment sequence...\n");
  hr = WinBioEnrollBegin(session, static_cast<WINBIO_BIOMETRIC_SUBTYPE>(freeId + 1), unit);
  if (FAILED(hr)) {
    WbfDiag("\n WinBioEnrollBegin failed. hr = 0x%x\n", Hex(hr));
    return;
  }
  CaptureLoop(sink, session, unit, samples);
}

}  // namespace

void WbfEnrolThread(IWbfEnrolSink& sink) {
  RunningGuard clearRunning(sink.EnrolRunning());
  if (!sink.FindEnrolTexts()) return;
  sink.SetEnrolMessage(WbfPromptText(WbfPrompt::First, 0, 0));

  unsigned first = 0;
  unsigned second = 0;
  unsigned samples = 0;
  GetSensorEnrollInfo(first, second, samples);
  int freeId = -1;
  GetFreeIdByCmd(freeId);
  if (freeId == -1) {
    WbfDiag("\n GetFreeIdByCmd failed.\n");
    return;
  }

  const WINBIO_UNIT_ID unit = FindKeySensorUnit();
  if (unit == 0) {
    WbfDiag("\n WinBioLocateSensor failed. hr = 0x%x\n", 0u);
  } else {
    Enrol(sink, unit, freeId, static_cast<int>(samples));
  }

  // The canceller may still hold the old value; a closed handle only answers E_HANDLE.
  if (const WINBIO_SESSION_HANDLE session = sink.WbfSession().exchange(0); session != 0) {
    WinBioCloseSession(session);
  }
  WbfDiag(" Press any key to continue...");
}

void CancelWbfEnrol(std::atomic<bool>& enrolRunning,
                    std::atomic<WINBIO_SESSION_HANDLE>& wbfSession) {
  // The flag first: a thread that publishes its session after this load sees the
  // cleared flag before it waits for a touch.
  enrolRunning = false;
  if (const WINBIO_SESSION_HANDLE session = wbfSession.load(); session != 0) {
    WinBioCancel(session);
  }
}
