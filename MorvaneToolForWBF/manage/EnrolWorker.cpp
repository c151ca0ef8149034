// The one enrolment worker of the window and the guard that keeps the device session
// on one thread: while a worker holds the session, the UI thread either waits for a
// worker that was asked to stop (it ends within one sensor wait) or refuses.
#include "MorvaneToolForWBF/MorvaneWin.h"
#include "MorvaneToolForWBF/core/Texts.h"

using namespace toolkit;

void CMorvaneWin::StartWorker(std::function<void()> body) {
  JoinWorker();
  workerPoster = UiPoster(*this);
  enrolRunning = true;
  workerActive = true;
  enrolThread = std::thread([this, body = std::move(body)] {
    body();
    enrolRunning = false;
    workerActive = false;
  });
}

void CMorvaneWin::JoinWorker() {
  if (enrolThread.joinable()) enrolThread.join();
}

void CMorvaneWin::CancelEnrolment() {
  const auto& cancel = Services().cancelWbfEnrol;
  if (cancel) {
    cancel(enrolRunning, wbfSession);
  } else {
    enrolRunning = false;
  }
}

void CMorvaneWin::StopEnrolmentAndWait() {
  CancelEnrolment();
  JoinWorker();
}

bool CMorvaneWin::SessionFreeForUi() {
  if (!workerActive) {
    JoinWorker();
    return true;
  }
  if (!enrolRunning) {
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
