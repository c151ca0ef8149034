// What the pages of the management window share: the device session, the one enrolment
// worker with the record it enrols, the services, and the window the pages show in (its
// controls, boxes and poster). The session guard lives here: while a worker holds the
// session, the UI thread either waits for a worker that was asked to stop or refuses.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "MorvaneToolForWBF/manage/EnrolmentWorker.h"
#include "MorvaneToolForWBF/manage/ManageServices.h"
#include "MorvaneToolForWBF/ui/MyBaseWin.h"
#include "common/Dev/device.h"
#include "platform/toolkit/Toolkit.h"

class ManageSession {
 public:
  /// `session` may be null until CreateSessionIfMissing.
  ManageSession(CMyBaseWin& window, ManageServices services, std::unique_ptr<CFPDev> session);

  void CreateSessionIfMissing();
  // Held as the owning pointer so that pages see the session made at start-up.
  std::unique_ptr<CFPDev>& Session() { return session; }
  const ManageServices& Services() const { return services; }
  EnrolmentWorker& Worker() { return worker; }
  const EnrolmentWorker& Worker() const { return worker; }
  // The record the enrolment worker enrols: written on the UI thread before it starts.
  FP_RECORD& PendingRecord() { return pendingRecord; }

  // The session guard for UI-thread actions: a
  // worker that was asked to stop is waited for; a running enrolment refuses the action
  // with a message. True when the action may use the session.
  bool SessionFreeForUi();
  // Connects a session that is not connected; on failure tells the user and answers false.
  bool ConnectOrTellUser();
  // The authentication window over the window; false when refused.
  bool Authenticate();

  // Starts `body` as the enrolment worker.
  void StartWorker(std::function<void()> body);
  // Waits for the worker thread, if any, to end.
  void JoinWorker();
  // Clears enrolRunning and cancels a waiting system-login capture.
  void CancelEnrolment();
  // Asks the running enrolment to stop (flag and framework cancel) and waits for it.
  void StopEnrolmentAndWait();

  toolkit::CControlUI* Find(const wchar_t* name);
  // The page "mainTab" shows; -1 without the tab.
  int CurrentPage();
  // Shows an information box "Info" / "提示" owned by the window.
  void Info(const std::wstring& text);
  // Shows the connection failure for `code`.
  void ConnectFailBox(std::uint32_t code);
  // Sets a page text now (UI thread) or posts it (worker).
  void SetPageText(const wchar_t* control, const std::wstring& text);
  // Runs `work` on the UI thread for the worker started last; never waits.
  void Post(std::function<void()> work) const { workerPoster.Post(std::move(work)); }
  CMyBaseWin& Window() { return window; }

 private:
  CMyBaseWin& window;
  ManageServices services;
  std::unique_ptr<CFPDev> session;
  FP_RECORD pendingRecord{};
  EnrolmentWorker worker;
  toolkit::UiPoster workerPoster;
};
