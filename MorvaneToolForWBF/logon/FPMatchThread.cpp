// The fingerprint match worker of the authentication window, its stop, and the check
// that explains a failed match.
//
// The worker never waits for the UI thread: its text changes and its close go through
// a UiPoster taken on the UI thread when it starts. The stops wait for it without a
// time limit, which is safe because every call it makes into the key is bounded.
#include <array>
#include <atomic>
#include <chrono>

#include "MorvaneToolForWBF/core/Authentication.h"
#include "MorvaneToolForWBF/logon/DesktopSwitch.h"
#include "MorvaneToolForWBF/logon/LogonWin.h"
#include "MorvaneToolForWBF/texts/Texts.h"
#include "common/Dev/DevErrorText.h"
#include "common/Dev/device.h"

using namespace toolkit;

namespace {

constexpr int kNotConnectedPauseMs = 100;
constexpr int kLiftPollMs = 20;
// A match call that answers faster than this did not wait for a finger (the key is
// gone, or the library answers at once); the next pass then waits a little first.
constexpr auto kQuickAnswer = std::chrono::milliseconds(20);
constexpr int kQuickAnswerPauseMs = 50;
// The key answers "no finger yet" within a fraction of a second when nobody touches
// it; a failure text stays this long before such an answer restores the prompt, so
// that the user can read it.
constexpr auto kFailureHold = std::chrono::seconds(3);

// Set once a bound fingerprint has been seen in this process; never cleared.
std::atomic<bool> g_boundFingerprintSeen{false};

}  // namespace

int CLogonWin::HasCryptoFingerprint(CFPDev& session) {
  if (g_boundFingerprintSeen.load()) return 1;
  const int scan = core::ScanBoundFingerprints(session);
  if (scan == 1) g_boundFingerprintSeen.store(true);
  return scan;
}

void CLogonWin::ForgetBoundFingerprintForTest() {
  g_boundFingerprintSeen.store(false);
}

void CLogonWin::StopMatch() {
  std::lock_guard stopLock(m_stopMutex);
  {
    std::lock_guard wakeLock(m_wakeMutex);
    m_matchRunning.store(false);
  }
  m_wake.notify_all();
  if (m_matchWorker.joinable()) m_matchWorker.join();
}

void CLogonWin::StartMatchWorker() {
  std::lock_guard stopLock(m_stopMutex);
  // A worker that ended on its own (a stopped key) is collected before the next starts.
  if (m_matchWorker.joinable()) m_matchWorker.join();
  m_matchRunning.store(true);
  m_workerActive.store(true);
  m_matchWorker = std::thread(&CLogonWin::FPMatchThread, this, UiPoster(*this),
                              m_pm.FindControl(L"logonMsgText"), m_matchGeneration);
}

bool CLogonWin::PauseWhileRunning(int ms) {
  std::unique_lock lock(m_wakeMutex);
  m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !m_matchRunning.load(); });
  return m_matchRunning.load();
}

void CLogonWin::PostMatchText(MatchOutput& out, const wchar_t* text, DWORD color) {
  if (color == kErrorColor) out.failureHeldUntil = std::chrono::steady_clock::now() + kFailureHold;
  if (out.msgText == nullptr) return;
  out.poster.Post(
      [this, msgText = out.msgText, generation = out.generation, text = std::wstring(text), color] {
        if (generation != m_matchGeneration) return;
        msgText->SetTextColor(color);
        msgText->SetText(text);
      });
}

bool CLogonWin::HandleMatchResult(std::uint32_t result, MatchOutput& out) {
  switch (result) {
    case FPDEV_NOT_CONNECTED:
      return PauseWhileRunning(kNotConnectedPauseMs);
    case SAR_UNKNOWNERR:
      return true;
    case FP_ERR_WAIT_FINGER:
    case FP_ERR_NO_FINGER:
      if (!m_matchRunning.load()) return false;
      if (std::chrono::steady_clock::now() < out.failureHeldUntil) return true;
      PostMatchText(out, texts::logon::PlaceFinger(), kPromptColor);
      return true;
    case SAR_PIN_LOCKED:
    case FP_ERR_NO_PERMISSION:
    case SAR_PIN_INCORRECT:
    case FP_ERR_NO_MATCH:
      PostMatchText(
          out, core::MatchRefusalText(result, [this] { return HasCryptoFingerprint(*m_session); }),
          kErrorColor);
      return true;
    case FP_ERR_STOPPED:
      return false;
    case SAR_NOTSUPPORTYETERR:
      // The library cannot match at all: say so once instead of asking again forever.
      PostMatchText(out, GetDevErrorText(result), kErrorColor);
      return false;
    default:
      break;
  }
  if (result > 0x8A000200u) {
    // Something went wrong with a finger on the sensor: wait for it to lift.
    while (PauseWhileRunning(kLiftPollMs) && m_session->FP_GetStatus() == FPDEV_FINGER_ON_SENSOR) {
    }
  }
  if (!m_matchRunning.load()) return false;
  PostMatchText(out, texts::logon::PlaceFinger(), kPromptColor);
  return true;
}

void CLogonWin::FPMatchThread(UiPoster poster, CControlUI* msgText, std::uint64_t generation) {
  struct ActiveMark {
    std::atomic<bool>& active;
    ~ActiveMark() { active.store(false); }
  } mark{m_workerActive};
  MatchOutput out{poster, msgText, generation};

  while (m_matchRunning.load()) {
    if (IsDefaultDesktopBlocked()) {
      m_matchRunning.store(false);
      poster.Close(IDCANCEL);
      return;
    }
    if (!m_session->IsConnected()) {
      PauseWhileRunning(kNotConnectedPauseMs);
      continue;
    }
    ULONG matchedId = 0;
    const auto started = std::chrono::steady_clock::now();
    const ULONG result = m_session->FP_Match(matchedId);
    if (result == SAR_OK) {
      m_matchRunning.store(false);
      poster.Close(IDOK);
      return;
    }
    if (!HandleMatchResult(result, out)) return;
    if (std::chrono::steady_clock::now() - started < kQuickAnswer)
      PauseWhileRunning(kQuickAnswerPauseMs);
  }
}
