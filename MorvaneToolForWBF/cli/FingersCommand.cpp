// `morvane fingers`: the encryption fingerprints stored in the key. Enrolment registers
// touch by touch like the window's worker, on this thread; Ctrl+C ends it and stops the
// key's enrolment before the session is released.
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "MorvaneToolForWBF/cli/CliOutput.h"
#include "MorvaneToolForWBF/cli/Commands.h"
#include "MorvaneToolForWBF/cli/Interrupt.h"
#include "MorvaneToolForWBF/core/EnrolSteps.h"
#include "MorvaneToolForWBF/core/Texts.h"
#include "MorvaneToolForWBF/wbf/SensorControl.h"
#include "common/Dev/DevErrorText.h"
#include "common/Dev/device.h"
#include "platform/system/Utf8.h"

namespace cli {

void PrintRecords(const FP_RECORD* records, ULONG count);

namespace {

using Clock = std::chrono::steady_clock;
constexpr ULONG kWaitAndRetry = 0x0A000002;

struct FingerList {
  FingerList() { info.pRecords = records.data(); }
  FP_INFO info{};
  std::array<FP_RECORD, FP_MAX_RECORDS> records{};
  ULONG Count() const { return info.uCount < FP_MAX_RECORDS ? info.uCount : FP_MAX_RECORDS; }
  const FP_RECORD* Find(ULONG id) const {
    for (ULONG i = 0; i < Count(); ++i)
      if (records[i].uId == id) return &records[i];
    return nullptr;
  }
};

int ReadList(CFPDev& session, FingerList& list) {
  if (const int rc = EnsureConnected(session); rc != kExitDone) return rc;
  const ULONG rc = session.FP_GetInfo(list.info);
  if (rc == SAR_OK) return kExitDone;
  PrintError(GetDevErrorText(rc));
  return kExitRefused;
}

// The identifier argument: a whole number 0 to 9, else the window's invalid-FID text.
bool ParseId(const Options& options, ULONG& id) {
  if (options.args.size() != 1) return false;
  const std::string& text = options.args[0];
  if (text.size() != 1 || text[0] < '0' || text[0] > '9') return false;
  id = static_cast<ULONG>(text[0] - '0');
  return true;
}

// Waits until the finger leaves the sensor, the enrolment is cancelled or the touch's
// time is up (0; the register call that follows then sees the limit), or answers the
// status call's error: a key that is gone ends the enrolment instead of being asked
// forever.
ULONG WaitForLift(CFPDev& session, const std::atomic<bool>& running, Clock::time_point deadline) {
  std::uint32_t failure = 0;
  return core::WaitForLift(session, running, deadline, true, &failure) == core::LiftWait::Failed
             ? failure
             : 0;
}

// Ends an enrolment the key cannot go on with: says why, stops it where possible.
int EnrolFailed(CFPDev& session, const FP_RECORD& record, ULONG rc) {
  PrintError(GetDevErrorText(rc));
  session.FP_StopRegister(record.uId);
  return kExitRefused;
}

int RegisterTouches(CFPDev& session, const FP_RECORD& record, ULONG enrollCount,
                    const Options& options) {
  std::atomic<bool> running{true};
  const CancelAction cancel([&running] { running = false; });
  const auto timeout = std::chrono::seconds(options.timeoutSeconds);
  auto attemptStart = Clock::now();
  ULONG samples = 0;
  PrintError(texts::PressFinger(false));
  while (running) {
    FP_RECORD attempt = record;
    const auto callStart = Clock::now();
    const ULONG rc = session.FP_Register(attempt);
    if (Clock::now() - attemptStart >= timeout) {
      const ULONG stop = session.FP_StopRegister(record.uId);
      PrintError(stop == 0 ? texts::TimedOut() : texts::TimedOutStopFailed());
      return kExitRefused;
    }
    if (rc == kWaitAndRetry || rc == FP_ERR_WAIT_FINGER || rc == FP_ERR_NO_FINGER) {
      core::PauseAfterQuickFailure(callStart);
      continue;
    }
    if (rc == FP_ERR_IMAGE || rc == FP_ERR_NOT_LIFTED) {
      // A poor image or a finger left on the sensor: the same step again after a lift.
      PrintError(GetDevErrorText(rc));
      if (const ULONG status = WaitForLift(session, running, attemptStart + timeout); status != 0)
        return EnrolFailed(session, record, status);
      continue;
    }
    if (rc != SAR_OK) return EnrolFailed(session, record, rc);
    ++samples;
    attemptStart = Clock::now();
    PrintErrorRaw("touch " + std::to_string(samples) + " of " + std::to_string(enrollCount) + "\n");
    if (samples == enrollCount) {
      // Every touch counted, yet the key may not hold the record (its enrolment started
      // over meanwhile, its touches lost): stopped and reported, as the window does.
      if (core::KeyHoldsRecord(session, record.uId)) return kExitDone;
      PrintError(texts::RegistrationIncomplete());
      session.FP_StopRegister(record.uId);
      return kExitRefused;
    }
    if (const ULONG status = WaitForLift(session, running, attemptStart + timeout); status != 0)
      return EnrolFailed(session, record, status);
  }
  // Cancelled: the key's enrolment is stopped from this thread, which holds the session.
  session.FP_StopRegister(record.uId);
  return kExitRefused;
}

int Enrol(CFPDev& session, const Options& options) {
  if (options.args.size() != 1) {
    PrintError(L"morvane: fingers enrol takes one NAME");
    return kExitUsage;
  }
  FingerList list;
  if (const int rc = ReadList(session, list); rc != kExitDone) return rc;
  if (list.info.uCount == list.info.uMaxCount && list.info.uCount != 0) {
    PrintError(texts::RegistrationFull());
    return kExitRefused;
  }
  const int32_t freeId = session.FP_GetFreeId();
  if (static_cast<uint32_t>(freeId) > 9) {
    PrintError(texts::NoFreeId());
    return kExitRefused;
  }
  FP_RECORD record{};
  char name[32] = {};
  const int32_t check =
      CFPDev::FP_CheckName(platform::Utf8ToWide(options.args[0]), &list.info, name);
  if (check != 0) {
    PrintError(texts::NameCheckRefusal(check));
    return kExitRefused;
  }
  if (const int rc = Authenticate(session, options); rc != kExitDone) return rc;
  record.uId = static_cast<ULONG>(freeId);
  record.uAttr = FP_ATTR_CRYPTO;
  std::memcpy(record.name, name, sizeof(record.name) - 1);
  const int rc = RegisterTouches(session, record, list.info.uEnrollCount, options);
  session.Disconnect();
  if (rc == kExitDone) PrintOut(std::to_wstring(record.uId));
  return rc;
}

int ChangeOne(CFPDev& session, const std::string& action, const Options& options) {
  ULONG id = 0;
  if (!ParseId(options, id)) {
    PrintError(texts::InvalidFid());
    return options.args.size() == 1 ? kExitRefused : kExitUsage;
  }
  FingerList list;
  if (const int rc = ReadList(session, list); rc != kExitDone) return rc;
  const FP_RECORD* record = list.Find(id);
  if (record == nullptr) {
    PrintError(action == "delete" ? texts::DeleteNoRecord() : texts::BindNoRecord());
    return kExitRefused;
  }
  const bool bound = (record->uAttr & FP_ATTR_CRYPTO) != 0;
  if ((action == "bind" && bound) || (action == "unbind" && !bound)) return kExitDone;
  if (const int rc = Authenticate(session, options); rc != kExitDone) return rc;
  if (action == "delete") {
    const HRESULT rc = DeleteSensorFingerprint(static_cast<int>(id));
    session.Disconnect();
    if (rc == S_OK) return kExitDone;
    PrintError(texts::Format(texts::DeleteFailed(), GetDevErrorText(static_cast<uint32_t>(rc))));
    return kExitRefused;
  }
  const ULONG rc = session.FP_ToggleBind(id, record->uAttr);
  session.Disconnect();
  if (rc == SAR_OK) return kExitDone;
  PrintError(GetDevErrorText(rc));
  return kExitRefused;
}

}  // namespace

int RunFingers(CFPDev& session, const std::string& action, const Options& options) {
  if (action == "list") {
    FingerList list;
    if (const int rc = ReadList(session, list); rc != kExitDone) return rc;
    session.Disconnect();
    PrintRecords(list.records.data(), list.Count());
    return kExitDone;
  }
  if (action == "enrol") return Enrol(session, options);
  if (action == "bind" || action == "unbind" || action == "delete")
    return ChangeOne(session, action, options);
  PrintError(L"morvane: fingers needs list, enrol, bind, unbind or delete");
  return kExitUsage;
}

}  // namespace cli
