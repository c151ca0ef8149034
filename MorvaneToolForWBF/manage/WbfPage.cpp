#include "MorvaneToolForWBF/manage/WbfPage.h"

#include "MorvaneToolForWBF/texts/Texts.h"

using namespace toolkit;

namespace {

// What the login enrolment worker sees of the page; everything it changes on screen
// is posted.
class WbfPageSink : public IWbfEnrolSink {
 public:
  WbfPageSink(EnrolmentWorker& worker, bool textsFound,
              std::function<void(const std::wstring&)> show, std::function<void()> addPending)
      : worker_(worker),
        textsFound_(textsFound),
        show_(std::move(show)),
        addPending_(std::move(addPending)) {}

  bool FindEnrolTexts() override { return textsFound_; }
  void SetEnrolMessage(const std::wstring& text) override { show_(text); }
  void AddPendingFingerprint() override { addPending_(); }
  std::atomic<bool>& EnrolRunning() override { return worker_.Running(); }
  std::atomic<WINBIO_SESSION_HANDLE>& WbfSession() override { return worker_.WbfSession(); }

 private:
  EnrolmentWorker& worker_;
  bool textsFound_;
  std::function<void(const std::wstring&)> show_;
  std::function<void()> addPending_;
};

}  // namespace

WbfPage::WbfPage(ManageSession& owner, FingerprintLists& fingerprintLists)
    : shared(owner), session(owner.Session()), worker(owner.Worker()), lists(fingerprintLists) {}

void WbfPage::RunWbfEnrolment(bool textsFound) {
  WbfPageSink sink(
      worker, textsFound,
      [this](const std::wstring& text) { shared.SetPageText(L"fpWbfEnrollMsgText", text); },
      [this] {
        lists.UpdateFPList(FPLIST_ADD_PENDING, static_cast<int>(shared.PendingRecord().uId));
      });
  const auto& enrol = shared.Services().wbfEnrol;
  if (enrol) enrol(sink);
  worker.Running() = false;
  // The user state the enrolment ran under ends with it.
  session->Disconnect();
}

void WbfPage::ClearAllWbfFingerprints() {
  // A running enrolment is cancelled and awaited; it ends at once after the cancel.
  if (worker.Running() || worker.Active()) shared.StopEnrolmentAndWait();
  // The session keeps the user state the authentication made while the framework
  // clears; the list reload then disconnects it.
  if (!shared.Authenticate()) return;
  if (const auto& clear = shared.Services().clearLoginFingerprints) clear();
  lists.UpdateFPList(FPLIST_RELOAD, -1);
}

void WbfPage::OnFPWbfCheckChanged(CControlUI* sender) {
  if (!wbfCheckClicked) return;  // the program's own change: a row being built, a revert
  wbfCheckClicked = false;
  if (auto* box = dynamic_cast<CCheckBoxUI*>(sender)) box->SetCheck(!box->GetCheck(), true);
  shared.Info(texts::NoLoginPermission());
}
