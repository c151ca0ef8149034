// The encryption-fingerprint page: enrolment into the key's own store (whose common
// start also serves the system-login page), and the rows' delete and bind actions.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "MorvaneToolForWBF/manage/FPListState.h"
#include "MorvaneToolForWBF/manage/FingerprintList.h"
#include "MorvaneToolForWBF/manage/ManageSession.h"
#include "MorvaneToolForWBF/manage/WbfPage.h"

class CryptoPage {
 public:
  // `loginPage` runs the system-login enrolment once the common start has passed.
  CryptoPage(ManageSession& shared, FPListState& fpList, FingerprintLists& lists,
             WbfPage& loginPage);

  // Shortens the 60-second limit of one enrolment touch (tests).
  static void SetEnrolTouchTimeoutForTest(std::chrono::milliseconds limit);

  void StartFPEnrol(std::uint32_t attribute);
  void CryptoEnrolThread(std::uint32_t enrollCount);

  void OnFPDeleteClick(toolkit::CControlUI* sender);
  void OnFPCryptCheckChanged(toolkit::CControlUI* sender);
  void DeleteFingerprint(int uId);
  void BindFingerprint(int uId);

 private:
  class FrontEnd;

  ManageSession& shared;
  std::unique_ptr<CFPDev>& session;
  EnrolmentWorker& worker;
  FPListState& fpList;
  FP_RECORD& pendingRecord;
  FingerprintLists& lists;
  WbfPage& loginPage;
};
