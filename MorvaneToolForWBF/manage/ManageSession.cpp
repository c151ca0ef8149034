/*
 * Holds the device session the pages share and decides when the UI thread may use it.
 * SessionFreeForUi joins a worker that has finished or is stopping, but turns the caller away
 * while an enrolment runs. Page texts set from a worker go through a poster renewed at each start;
 * on the UI thread they change at once.
 */
#include "MorvaneToolForWBF/manage/ManageSession.h"

#include "MorvaneToolForWBF/texts/Texts.h"
#include "MorvaneToolForWBF/ui/MsgWin.h"
#include "common/Dev/DevErrorText.h"

using namespace toolkit;

ManageSession::ManageSession(CMyBaseWin& ownerWindow, ManageServices givenServices,
                             std::unique_ptr<CFPDev> givenSession)
    : window(ownerWindow), services(std::move(givenServices)), session(std::move(givenSession)) {}

void ManageSession::CreateSessionIfMissing() {
  if (!session) session = std::make_unique<CFPDev>();
}

bool ManageSession::Authenticate() {
  const auto& authenticate = services.authenticate;
  return authenticate ? authenticate(&window, session.get()) : false;
}

void ManageSession::StartWorker(std::function<void()> body) {
  // The earlier worker may still be posting through workerPoster, so it must end before the poster
  // is replaced.
  worker.Join();
  workerPoster = UiPoster(window);
  worker.Start(std::move(body));
}

void ManageSession::JoinWorker() {
  worker.Join();
}

void ManageSession::CancelEnrolment() {
  worker.Cancel(services.cancelWbfEnrol);
}

void ManageSession::StopEnrolmentAndWait() {
  // The stop request comes first; otherwise the join would last until the enrolment ended by
  // itself.
  CancelEnrolment();
  JoinWorker();
}

bool ManageSession::SessionFreeForUi() {
  if (!worker.Active()) {
    JoinWorker();
    return true;
  }
  // The flag is already clear but the thread has not finished, so the join waits out its remaining
  // steps.
  if (!worker.Running()) {
    JoinWorker();
    return true;
  }
  Info(texts::EnrolmentBusy());
  return false;
}

CControlUI* ManageSession::Find(const wchar_t* name) {
  return window.PaintManager().FindControl(name);
}

int ManageSession::CurrentPage() {
  auto* tab = dynamic_cast<CTabLayoutUI*>(Find(L"mainTab"));
  return tab != nullptr ? tab->GetCurSel() : -1;
}

void ManageSession::SetPageText(const wchar_t* control, const std::wstring& text) {
  if (IsUiThread()) {
    if (CControlUI* found = Find(control)) found->SetText(text);
    return;
  }
  // The text is copied because this call returns before the work runs; `control` is copied only as
  // a pointer, so its characters must outlive the post.
  workerPoster.Post([this, control, text] {
    if (CControlUI* found = Find(control)) found->SetText(text);
  });
}

void ManageSession::Info(const std::wstring& text) {
  ShowInfoBox(window.GetHWND(), texts::InfoCaption(), text);
}

void ManageSession::ConnectFailBox(std::uint32_t code) {
  Info(texts::Format(texts::ConnectFail(), GetDevErrorText(code)));
}

bool ManageSession::ConnectOrTellUser() {
  if (session->IsConnected()) return true;
  const std::uint32_t rc = session->Connect();
  if (rc == 0) return true;
  ConnectFailBox(rc);
  return false;
}
