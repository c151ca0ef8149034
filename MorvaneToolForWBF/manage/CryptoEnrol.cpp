// Enrolment of a fingerprint into the key's own store: the common start of both kinds
// (connection, free slot, authentication, name) on the UI thread, and the touch-by-touch
// register loop of an encryption fingerprint on a worker thread.
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "MorvaneToolForWBF/MorvaneWin.h"
#include "MorvaneToolForWBF/core/CryptoEnrolLoop.h"
#include "MorvaneToolForWBF/core/EnrolSteps.h"
#include "MorvaneToolForWBF/texts/Texts.h"
#include "MorvaneToolForWBF/ui/CheckFPName.h"
#include "MorvaneToolForWBF/ui/MsgWin.h"
#include "common/Dev/DevErrorText.h"
#include "platform/base/OsVersion.h"

using namespace toolkit;
using Clock = std::chrono::steady_clock;

bool wbfBindHintAccepted = false;

namespace {

std::atomic<std::chrono::milliseconds::rep> g_touchTimeoutMs{60000};

bool PlainTouchPrompts() {
  const int code = platform::GetOsVersionCode();
  return code == 3 || code == 4;
}

}  // namespace

void CMorvaneWin::SetEnrolTouchTimeoutForTest(std::chrono::milliseconds limit) {
  g_touchTimeoutMs = limit.count();
}

void CMorvaneWin::StartFPEnrol(std::uint32_t attribute) {
  // At most one enrolment: a running one refuses the start, a stopping one is awaited.
  if (!SessionFreeForUi()) return;
  if (!ConnectOrTellUser()) return;
  // Every refusal below leaves the key alone, so the connection is not kept.
  auto giveUp = [this] { session->Disconnect(); };

  const FPListState::Snapshot lastRead = fpList.Copy(fpList.Acquire());
  std::uint32_t enrollCount = lastRead.info.uEnrollCount;
  bool unboundLoginFinger = false;
  for (std::uint32_t i = 0; i < lastRead.ValidCount(); ++i)
    unboundLoginFinger = unboundLoginFinger || lastRead.records[i].uAttr == FP_ATTR_WBF;
  std::int32_t freeId = -1;
  if (const wchar_t* refusal = core::CheckEnrolmentRoom(*session, lastRead, freeId)) {
    Info(refusal);
    return giveUp();
  }
  // The key says how many touches it needs: the last list read may predate the key
  // (plugged in after the window opened) and then holds 0. That read is kept only for a
  // key that does not answer now.
  if (const std::uint32_t fresh = core::ReadEnrollCount(*session); fresh != 0) enrollCount = fresh;
  if (attribute == FP_ATTR_WBF && unboundLoginFinger && !wbfBindHintAccepted) {
    if (ShowQuestionBox(GetHWND(), texts::WbfBindQuestion()) != IDYES) return giveUp();
    wbfBindHintAccepted = true;
  }
  if (!Authenticate()) return giveUp();

  char name[32] = {};
  if (attribute == FP_ATTR_CRYPTO) {
    FPListState::Snapshot shown = fpList.Copy(fpList.Acquire());
    FP_INFO shownInfo = shown.InfoWithRecords();
    if (RunCheckFPName(GetHWND(), &shownInfo, name, 1) != 1) return giveUp();
  }

  pendingRecord = FP_RECORD{};
  pendingRecord.uId = static_cast<ULONG>(freeId);
  pendingRecord.uAttr = attribute;
  std::memcpy(pendingRecord.name, name, sizeof(pendingRecord.name) - 1);

  if (attribute == FP_ATTR_CRYPTO) {
    const bool textsFound = m_pm.FindControl(L"fpCryptoEnrollMsgText") != nullptr &&
                            m_pm.FindControl(L"fpCryptoEnrollTimeText") != nullptr;
    if (!textsFound) return giveUp();
    if (CControlUI* msg = m_pm.FindControl(L"fpCryptoEnrollMsgText"))
      msg->SetText(texts::PressFinger(PlainTouchPrompts()));
    StartWorker([this, enrollCount] { CryptoEnrolThread(enrollCount); });
  } else {
    const bool textsFound = m_pm.FindControl(L"fpWbfEnrollMsgText") != nullptr &&
                            m_pm.FindControl(L"fpWbfEnrollTimeText") != nullptr;
    // The login enrolment works through the framework, which names no application: the
    // key enrols for this process while the session keeps the user state just proved,
    // so the session stays connected until the worker ends.
    StartWorker([this, textsFound] { RunWbfEnrolment(textsFound); });
  }
}

namespace {

// The page's message text follows the touches; the lifts are counted for tests.
class PageEnrolSink : public core::CryptoEnrolSink {
 public:
  PageEnrolSink(std::function<void(const std::wstring&)> showMessage, std::atomic<int>& lifts)
      : showMessage_(std::move(showMessage)), lifts_(lifts) {}
  void TouchAccepted(std::uint32_t samples, std::uint32_t enrollCount) override {
    showMessage_(texts::Format(texts::PressAgain(PlainTouchPrompts()), static_cast<int>(samples),
                               static_cast<int>(enrollCount)));
  }
  void FingerLifted() override { ++lifts_; }
  // The key takes no more touches of this session once its user state has ended (the
  // key was reset, or its daemon restarted): no touch changes that, so the enrolment
  // ends at once instead of asking until its time is up.
  bool GoOnAfter(std::uint32_t rc) override { return rc != SAR_USER_NOT_LOGGED_IN; }

 private:
  std::function<void(const std::wstring&)> showMessage_;
  std::atomic<int>& lifts_;
};

}  // namespace

void CMorvaneWin::CryptoEnrolThread(std::uint32_t enrollCount) {
  const auto timeout = std::chrono::milliseconds(g_touchTimeoutMs.load());
  worker.LiftsSeen() = 0;
  const auto firstAttemptStart = Clock::now();
  const FP_RECORD record = pendingRecord;  // written before the thread started

  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  if (!session->IsConnected() && session->Connect() != 0) {
    SetPageText(L"fpCryptoEnrollMsgText", texts::ThreadConnectFailed());
    return;
  }

  PageEnrolSink sink(
      [this](const std::wstring& text) { SetPageText(L"fpCryptoEnrollMsgText", text); },
      worker.LiftsSeen());
  const core::CryptoEnrolResult outcome = core::RunCryptoEnrolment(
      *session, record, enrollCount, worker.Running(), timeout, firstAttemptStart, sink);
  const bool timedOut = outcome.end == core::CryptoEnrolEnd::TimedOut;
  if (timedOut)
    SetPageText(L"fpCryptoEnrollMsgText",
                outcome.code == 0 ? texts::TimedOut() : texts::TimedOutStopFailed());

  SetPageText(L"fpCryptoEnrollTimeText", L"");
  if (outcome.end == core::CryptoEnrolEnd::Incomplete)
    SetPageText(L"fpCryptoEnrollMsgText", texts::RegistrationIncomplete());
  else if (!timedOut)
    SetPageText(L"fpCryptoEnrollMsgText", L"");
  // A timeout whose stop succeeded counts as an end too: the list shows the record only
  // if the key holds it.
  if (outcome.end == core::CryptoEnrolEnd::Enrolled || (timedOut && outcome.code == 0)) {
    UpdateFPList(FPLIST_ADD_PENDING, static_cast<int>(record.uId));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    workerPoster.Post([this] {
      if (cryptoList != nullptr) cryptoList->NeedUpdate();
    });
  }
  worker.Running() = false;
  session->Disconnect();
}
