// The fingerprint match worker of the authentication window, its stop, and the check
// that explains a failed match. The loop itself is the core's; the worker decides what
// each of the key's answers shows and whether it asks again.
#include "MorvaneToolForWBF/logon/MatchWorker.h"

#include <atomic>
#include <chrono>
#include <string>

#include "MorvaneToolForWBF/core/Authentication.h"
#include "MorvaneToolForWBF/core/ProveOwner.h"
#include "MorvaneToolForWBF/logon/DesktopSwitch.h"
#include "MorvaneToolForWBF/logon/LogonWin.h"
#include "MorvaneToolForWBF/texts/Texts.h"
#include "common/Dev/DevErrorText.h"
#include "common/Dev/device.h"

using namespace toolkit;

namespace {

constexpr int kNotConnectedPauseMs = 100;
constexpr int kLiftPollMs = 20;
// The key answers "no finger yet" within a fraction of a second when nobody touches
// it; a failure text stays this long before such an answer restores the prompt, so
// that the user can read it.
constexpr auto kFailureHold = std::chrono::seconds(3);

// Set once a bound fingerprint has been seen in this process; never cleared.
std::atomic<bool> g_boundFingerprintSeen{false};

}  // namespace

core::BoundScan CLogonWin::HasCryptoFingerprint(CFPDev& session) {
  if (g_boundFingerprintSeen.load()) return core::BoundScan::Bound;
  const core::BoundScan scan = core::ScanBoundFingerprints(session);
  if (scan == core::BoundScan::Bound) g_boundFingerprintSeen.store(true);
  return scan;
}

void CLogonWin::ForgetBoundFingerprintForTest() {
  g_boundFingerprintSeen.store(false);
}

namespace logon {

// One worker's side of the match loop: where its texts go, and how long a failure stays
// on show.
class MatchWorker::Sink : public core::FingerMatchSink {
 public:
  Sink(MatchWorker& worker, UiPoster poster, CControlUI* msgText, std::uint64_t generation)
      : worker_(worker), poster_(std::move(poster)), msgText_(msgText), generation_(generation) {}

  // Ends the worker when the desktop cannot take input; waits while no key is connected.
  bool BeforeMatch() override {
    while (true) {
      if (IsDefaultDesktopBlocked()) {
        worker_.running_.store(false);
        poster_.Close(IDCANCEL);
        return false;
      }
      if (worker_.session_->IsConnected()) return true;
      if (!worker_.PauseWhileRunning(kNotConnectedPauseMs)) return false;
    }
  }

  // The steps of one failed or unfinished match; false ends the worker.
  bool GoOnAfter(core::KeyAnswer answer, std::uint32_t rc) override {
    switch (answer) {
      case core::KeyAnswer::NotConnected:
        return worker_.PauseWhileRunning(kNotConnectedPauseMs);
      case core::KeyAnswer::AskAgain:
        return true;
      case core::KeyAnswer::NoFingerYet:
        if (!worker_.running_.load()) return false;
        if (std::chrono::steady_clock::now() < failureHeldUntil_) return true;
        PostText(texts::logon::PlaceFinger(), CLogonWin::kPromptColor);
        return true;
      case core::KeyAnswer::Locked:
      case core::KeyAnswer::NotBound:
      case core::KeyAnswer::WrongProof:
        PostText(core::MatchRefusalText(
                     rc, [this] { return CLogonWin::HasCryptoFingerprint(*worker_.session_); }),
                 CLogonWin::kErrorColor);
        return true;
      case core::KeyAnswer::Stopped:
        return false;
      case core::KeyAnswer::Unsupported:
        // The library cannot match at all: say so once instead of asking again forever.
        PostText(GetDevErrorText(rc), CLogonWin::kErrorColor);
        return false;
      case core::KeyAnswer::SensorTrouble:
        // Something went wrong with a finger on the sensor: wait for it to lift.
        while (worker_.PauseWhileRunning(kLiftPollMs) &&
               worker_.session_->FP_GetStatus() == FPDEV_FINGER_ON_SENSOR) {
        }
        break;
      default:
        break;
    }
    if (!worker_.running_.load()) return false;
    PostText(texts::logon::PlaceFinger(), CLogonWin::kPromptColor);
    return true;
  }

  bool Pause(std::chrono::milliseconds duration) override {
    return worker_.PauseWhileRunning(static_cast<int>(duration.count()));
  }

  const UiPoster& Poster() const { return poster_; }

 private:
  // Posts a message-text change; dropped if a later worker or mode switch came first.
  // A failure (red) text is then held against the "no finger yet" answers for a while.
  void PostText(const wchar_t* text, DWORD color) {
    if (color == CLogonWin::kErrorColor)
      failureHeldUntil_ = std::chrono::steady_clock::now() + kFailureHold;
    if (msgText_ == nullptr) return;
    poster_.Post([&worker = worker_, msgText = msgText_, generation = generation_,
                  text = std::wstring(text), color] {
      if (generation != worker.generation_) return;
      msgText->SetTextColor(color);
      msgText->SetText(text);
    });
  }

  MatchWorker& worker_;
  UiPoster poster_;
  CControlUI* msgText_;
  std::uint64_t generation_;
  std::chrono::steady_clock::time_point failureHeldUntil_{};
};

void MatchWorker::Stop() {
  std::lock_guard stopLock(stopMutex_);
  {
    std::lock_guard wakeLock(wakeMutex_);
    running_.store(false);
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void MatchWorker::Start(UiPoster poster, CControlUI* msgText) {
  std::lock_guard stopLock(stopMutex_);
  // A worker that ended on its own (a stopped key) is collected before the next starts.
  if (thread_.joinable()) thread_.join();
  running_.store(true);
  active_.store(true);
  thread_ = std::thread(&MatchWorker::FPMatchThread, this, std::move(poster), msgText, generation_);
}

bool MatchWorker::PauseWhileRunning(int ms) {
  std::unique_lock lock(wakeMutex_);
  wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !running_.load(); });
  return running_.load();
}

void MatchWorker::FPMatchThread(UiPoster poster, CControlUI* msgText, std::uint64_t generation) {
  struct ActiveMark {
    std::atomic<bool>& active;
    ~ActiveMark() { active.store(false); }
  } mark{active_};
  Sink sink(*this, std::move(poster), msgText, generation);
  const core::FingerProof proof =
      core::RunFingerMatch(*session_, running_, std::chrono::steady_clock::time_point::max(), sink);
  if (proof.end == core::FingerProofEnd::Proven) {
    running_.store(false);
    sink.Poster().Close(IDOK);
  }
}

}  // namespace logon
