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
#include "MorvaneToolForWBF/core/CryptoEnrolLoop.h"
#include "MorvaneToolForWBF/core/Texts.h"
#include "MorvaneToolForWBF/wbf/SensorControl.h"
#include "common/Dev/DevErrorText.h"
#include "common/Dev/device.h"
#include "platform/system/Utf8.h"

namespace cli {

void PrintRecords(const FP_RECORD* records, ULONG count);

namespace {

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

// Prints the touches on the error stream. A poor image or a finger left on the sensor is
// said once and the touch asked for again; any other refusal (a key pulled out) ends
// the enrolment, since nobody at a terminal waits out a touch that cannot come.
class TerminalEnrolSink : public core::CryptoEnrolSink {
 public:
  void TouchAccepted(std::uint32_t samples, std::uint32_t enrollCount) override {
    lastRefusal_ = 0;
    PrintErrorRaw("touch " + std::to_string(samples) + " of " + std::to_string(enrollCount) + "\n");
  }
  bool GoOnAfter(std::uint32_t rc) override {
    const bool retry = rc == FP_ERR_IMAGE || rc == FP_ERR_NOT_LIFTED;
    if (!retry || rc != lastRefusal_) PrintError(GetDevErrorText(rc));
    lastRefusal_ = rc;
    return retry;
  }

 private:
  std::uint32_t lastRefusal_ = 0;
};

int RegisterTouches(CFPDev& session, const FP_RECORD& record, ULONG enrollCount,
                    const Options& options) {
  std::atomic<bool> running{true};
  const CancelAction cancel([&running] { running = false; });
  PrintError(texts::PressFinger(false));
  TerminalEnrolSink sink;
  const core::CryptoEnrolResult outcome = core::RunCryptoEnrolment(
      session, record, enrollCount, running, std::chrono::seconds(options.timeoutSeconds),
      std::chrono::steady_clock::now(), sink);
  switch (outcome.end) {
    case core::CryptoEnrolEnd::Enrolled:
      return kExitDone;
    case core::CryptoEnrolEnd::TimedOut:
      PrintError(outcome.code == 0 ? texts::TimedOut() : texts::TimedOutStopFailed());
      break;
    case core::CryptoEnrolEnd::Incomplete:
      PrintError(texts::RegistrationIncomplete());
      break;
    case core::CryptoEnrolEnd::Cancelled:
    case core::CryptoEnrolEnd::Failed:  // the sink said why
      break;
  }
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
