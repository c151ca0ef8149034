// The system-login page: the login-fingerprint enrolment worker tied to the page's
// texts and list, clear-all, and the refusal of the system-login check box.
#pragma once

#include "MorvaneToolForWBF/manage/FingerprintList.h"
#include "MorvaneToolForWBF/manage/ManageSession.h"

class WbfPage {
 public:
  WbfPage(ManageSession& shared, FingerprintLists& lists);

  // The body of the login enrolment worker.
  void RunWbfEnrolment(bool textsFound);
  void ClearAllWbfFingerprints();
  // A click on a row's system-login box: the next change of that box is the user's.
  void OnFPWbfCheckClicked() { wbfCheckClicked = true; }
  void OnFPWbfCheckChanged(toolkit::CControlUI* sender);

  // Whether the user answered the system-login question with Confirm while the window
  // is open.
  bool BindHintAccepted() const { return bindHintAccepted; }
  void AcceptBindHint() { bindHintAccepted = true; }

 private:
  ManageSession& shared;
  std::unique_ptr<CFPDev>& session;
  EnrolmentWorker& worker;
  FingerprintLists& lists;
  bool wbfCheckClicked = false;
  bool bindHintAccepted = false;
};
