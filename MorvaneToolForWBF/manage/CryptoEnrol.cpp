// Enrolment of a fingerprint into the key's own store: the common start of both kinds
// (connection, free slot, authentication, name) on the UI thread, and the touch-by-touch
// register loop of an encryption fingerprint on a worker thread.
#include <chrono>
#include <functional>
#include <thread>

#include "MorvaneToolForWBF/core/CryptoEnrolLoop.h"
#include "MorvaneToolForWBF/core/EnrolSetup.h"
#include "MorvaneToolForWBF/manage/CryptoPage.h"
#include "MorvaneToolForWBF/texts/Texts.h"
#include "MorvaneToolForWBF/ui/CheckFPName.h"
#include "MorvaneToolForWBF/ui/MsgWin.h"
#include "common/Dev/DevErrorText.h"
#include "platform/base/OsVersion.h"

using namespace toolkit;
using Clock = std::chrono::steady_clock;

namespace {

std::atomic<std::chrono::milliseconds::rep> g_touchTimeoutMs{60000};

// The OS version codes whose sensors take a plain press rather than a held touch, so
// the prompts say "press" (see GetOsVersionCode).
constexpr int kPlainPressOsVersions[] = {3, 4};

bool PlainTouchPrompts() {
  const int code = platform::GetOsVersionCode();
  for (const int plain : kPlainPressOsVersions) {
    if (code == plain) return true;
  }
  return false;
}

}  // namespace

CryptoPage::CryptoPage(ManageSession& owner, FPListState& listState,
                       FingerprintLists& fingerprintLists, WbfPage& systemLoginPage)
    : shared(owner),
      session(owner.Session()),
      worker(owner.Worker()),
      fpList(listState),
      pendingRecord(owner.PendingRecord()),
      lists(fingerprintLists),
      loginPage(systemLoginPage) {}

void CryptoPage::SetEnrolTouchTimeoutForTest(std::chrono::milliseconds limit) {
  g_touchTimeoutMs = limit.count();
}

void CryptoPage::StartFPEnrol(std::uint32_t attribute) {
  // The window's side of the enrolment's start, which the core runs.
  struct PageEnrolStart : core::EnrolFrontEnd {
    explicit PageEnrolStart(CryptoPage& page) : w(page) {}
    bool SessionFree() override { return w.shared.SessionFreeForUi(); }
    bool Connect() override { return w.shared.ConnectOrTellUser(); }
    bool Authenticate() override { return w.shared.Authenticate(); }
    const core::FingerprintRecords& LastRead() override {
      return lastRead = w.fpList.Copy(w.fpList.Acquire());
    }
    bool ReadyForProof(std::uint32_t kind) override {
      bool unboundLoginFinger = false;
      for (std::uint32_t i = 0; i < lastRead.ValidCount(); ++i)
        unboundLoginFinger = unboundLoginFinger || lastRead.records[i].uAttr == FP_ATTR_WBF;
      if (kind != FP_ATTR_WBF || !unboundLoginFinger || w.loginPage.BindHintAccepted()) return true;
      if (ShowQuestionBox(w.shared.Window().GetHWND(), texts::WbfBindQuestion()) != IDYES)
        return false;
      w.loginPage.AcceptBindHint();
      return true;
    }
    bool ChooseName(char* name) override {
      FPListState::Snapshot shown = w.fpList.Copy(w.fpList.Acquire());
      FP_INFO shownInfo = shown.InfoWithRecords();
      return RunCheckFPName(w.shared.Window().GetHWND(), &shownInfo, name,
                            kNameCryptoFingerprint) == kFPNameAccepted;
    }
    CryptoPage& w;
    FPListState::Snapshot lastRead;
  } start(*this);
  const core::EnrolSetup setup = core::PrepareEnrolment(*session, attribute, start);
  if (setup.end == core::EnrolSetupEnd::Busy || setup.end == core::EnrolSetupEnd::NotConnected)
    return;
  // Every refusal leaves the key alone, so the connection is not kept.
  auto giveUp = [this] { session->Disconnect(); };
  if (setup.end == core::EnrolSetupEnd::NoRoom) shared.Info(setup.refusal);
  if (setup.end != core::EnrolSetupEnd::Ready) return giveUp();
  pendingRecord = setup.record;
  const std::uint32_t enrollCount = setup.enrollCount;

  if (attribute == FP_ATTR_CRYPTO) {
    const bool textsFound = shared.Find(L"fpCryptoEnrollMsgText") != nullptr &&
                            shared.Find(L"fpCryptoEnrollTimeText") != nullptr;
    if (!textsFound) return giveUp();
    if (CControlUI* msg = shared.Find(L"fpCryptoEnrollMsgText"))
      msg->SetText(texts::PressFinger(PlainTouchPrompts()));
    shared.StartWorker([this, enrollCount] { CryptoEnrolThread(enrollCount); });
  } else {
    const bool textsFound = shared.Find(L"fpWbfEnrollMsgText") != nullptr &&
                            shared.Find(L"fpWbfEnrollTimeText") != nullptr;
    // The login enrolment works through the framework, which names no application: the
    // key enrols for this process while the session keeps the user state just proved,
    // so the session stays connected until the worker ends.
    shared.StartWorker([this, textsFound] { loginPage.RunWbfEnrolment(textsFound); });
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

void CryptoPage::CryptoEnrolThread(std::uint32_t enrollCount) {
  const auto timeout = std::chrono::milliseconds(g_touchTimeoutMs.load());
  worker.LiftsSeen() = 0;
  const auto firstAttemptStart = Clock::now();
  const FP_RECORD record = pendingRecord;  // written before the thread started

  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  if (!session->IsConnected() && session->Connect() != 0) {
    shared.SetPageText(L"fpCryptoEnrollMsgText", texts::ThreadConnectFailed());
    return;
  }

  PageEnrolSink sink(
      [this](const std::wstring& text) { shared.SetPageText(L"fpCryptoEnrollMsgText", text); },
      worker.LiftsSeen());
  const core::CryptoEnrolResult outcome = core::RunCryptoEnrolment(
      *session, record, enrollCount, worker.Running(), timeout, firstAttemptStart, sink);
  const bool timedOut = outcome.end == core::CryptoEnrolEnd::TimedOut;
  const wchar_t* endText = core::CryptoEnrolEndText(outcome);
  shared.SetPageText(L"fpCryptoEnrollTimeText", L"");
  shared.SetPageText(L"fpCryptoEnrollMsgText", endText != nullptr ? endText : L"");
  // A timeout whose stop succeeded counts as an end too: the list shows the record only
  // if the key holds it.
  if (outcome.end == core::CryptoEnrolEnd::Enrolled || (timedOut && outcome.code == 0)) {
    lists.UpdateFPList(FPLIST_ADD_PENDING, static_cast<int>(record.uId));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    shared.Post([this] {
      if (CListUI* cryptoList = lists.CryptoList()) cryptoList->NeedUpdate();
    });
  }
  worker.Running() = false;
  session->Disconnect();
}
