// What the management window uses from the authentication window and the biometric
// framework: the program's own, or a test's.
#pragma once

#include <atomic>
#include <functional>

#include "MorvaneToolForWBF/wbf/WbfEnrol.h"
#include "common/Dev/device.h"
#include "platform/toolkit/Toolkit.h"

// An empty entry counts as a failure: no authentication, nothing deleted, no enrolment.
struct ManageServices {
  std::function<bool(toolkit::WindowImplBase* owner, CFPDev* session)> authenticate;
  std::function<void(IWbfEnrolSink& sink)> wbfEnrol;
  std::function<void(std::atomic<bool>& running, std::atomic<WINBIO_SESSION_HANDLE>& session)>
      cancelWbfEnrol;
  std::function<HRESULT(int id)> deleteSensorFingerprint;
  std::function<void()> clearLoginFingerprints;
};
