// The one enrolment worker of the window and the guard that keeps the device session
// on one thread: while a worker holds the session, the UI thread either waits for a
// worker that was asked to stop (it ends within one sensor wait) or refuses.
#include "MorvaneToolForWBF/MorvaneWin.h"
#include "MorvaneToolForWBF/texts/Texts.h"

using namespace toolkit;

void CMorvaneWin::StartWorker(std::function<void()> body) {
  worker.Join();
  workerPoster = UiPoster(*this);
  worker.Start(std::move(body));
}

void CMorvaneWin::JoinWorker() {
  worker.Join();
}

void CMorvaneWin::CancelEnrolment() {
  worker.Cancel(Services().cancelWbfEnrol);
}

void CMorvaneWin::StopEnrolmentAndWait() {
  CancelEnrolment();
  JoinWorker();
}

bool CMorvaneWin::SessionFreeForUi() {
  if (!worker.Active()) {
    JoinWorker();
    return true;
  }
  if (!worker.Running()) {
    JoinWorker();
    return true;
  }
  Info(texts::EnrolmentBusy());
  return false;
}

void CMorvaneWin::SetPageText(const wchar_t* control, const std::wstring& text) {
  if (IsUiThread()) {
    if (CControlUI* found = m_pm.FindControl(control)) found->SetText(text);
    return;
  }
  workerPoster.Post([this, control, text] {
    if (CControlUI* found = m_pm.FindControl(control)) found->SetText(text);
  });
}
