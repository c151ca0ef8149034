// The system-login page: the login-fingerprint enrolment worker tied to the page's
// texts and list, clear-all, and the refusal of the system-login check box.
#include "MorvaneToolForWBF/MorvaneWin.h"
#include "MorvaneToolForWBF/texts/Texts.h"

using namespace toolkit;

namespace {

// What the login enrolment worker sees of the window; everything it changes on screen
// is posted.
class WbfPageSink : public IWbfEnrolSink {
 public:
  WbfPageSink(CMorvaneWin& window, bool textsFound, std::function<void(const std::wstring&)> show,
              std::function<void()> addPending)
      : window_(window),
        textsFound_(textsFound),
        show_(std::move(show)),
        addPending_(std::move(addPending)) {}

  bool FindEnrolTexts() override { return textsFound_; }
  void SetEnrolMessage(const std::wstring& text) override { show_(text); }
  void AddPendingFingerprint() override { addPending_(); }
  std::atomic<bool>& EnrolRunning() override { return window_.EnrolRunning(); }
  std::atomic<WINBIO_SESSION_HANDLE>& WbfSession() override { return window_.WbfSession(); }

 private:
  CMorvaneWin& window_;
  bool textsFound_;
  std::function<void(const std::wstring&)> show_;
  std::function<void()> addPending_;
};

}  // namespace

void CMorvaneWin::RunWbfEnrolment(bool textsFound) {
  WbfPageSink sink(
      *this, textsFound,
      [this](const std::wstring& text) { SetPageText(L"fpWbfEnrollMsgText", text); },
      [this] { UpdateFPList(FPLIST_ADD_PENDING, static_cast<int>(pendingRecord.uId)); });
  const auto& enrol = Services().wbfEnrol;
  if (enrol) enrol(sink);
  worker.Running() = false;
  // The user state the enrolment ran under ends with it.
  session->Disconnect();
}

void CMorvaneWin::ClearAllWbfFingerprints() {
  // A running enrolment is cancelled and awaited; it ends at once after the cancel.
  if (worker.Running() || worker.Active()) StopEnrolmentAndWait();
  // The session keeps the user state the authentication made while the framework
  // clears; the list reload then disconnects it.
  if (!Authenticate()) return;
  if (const auto& clear = Services().clearLoginFingerprints) clear();
  UpdateFPList(FPLIST_RELOAD, -1);
}

void CMorvaneWin::OnFPWbfCheckChanged(CControlUI* sender) {
  if (!wbfCheckClicked) return;  // the program's own change: a row being built, a revert
  wbfCheckClicked = false;
  if (auto* box = dynamic_cast<CCheckBoxUI*>(sender)) box->SetCheck(!box->GetCheck(), true);
  Info(texts::NoLoginPermission());
}
