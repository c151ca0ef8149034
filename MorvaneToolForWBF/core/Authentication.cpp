#include "MorvaneToolForWBF/core/Authentication.h"

#include <array>

#include "MorvaneToolForWBF/core/PinRules.h"
#include "MorvaneToolForWBF/core/Texts.h"
#include "common/Dev/DevErrorText.h"
#include "common/Dev/device.h"

namespace core {

bool IsPinLengthAccepted(std::size_t chars) {
  return chars >= kPinMinChars && chars <= kPinMaxChars;
}

std::wstring PinVerifyFailureText(std::uint32_t rc, unsigned triesLeft) {
  if (rc == SAR_PIN_INCORRECT)
    return texts::Format(texts::logon::WrongPin(), static_cast<int>(triesLeft));
  if (rc == SAR_PIN_LOCKED) return texts::logon::PinLocked();
  return texts::Format(texts::logon::VerifyFailed(), GetDevErrorText(rc));
}

int ScanBoundFingerprints(CFPDev& session) {
  if (!session.IsConnected() && session.Connect() != SAR_OK) return -2;
  std::array<FP_RECORD, FP_MAX_RECORDS> records{};
  FP_INFO info{};
  info.pRecords = records.data();
  if (session.FP_GetInfo(info) != SAR_OK || info.uCount == 0) return -1;
  const ULONG count = info.uCount < FP_MAX_RECORDS ? info.uCount : FP_MAX_RECORDS;
  for (ULONG i = 0; i < count; ++i) {
    if (records[i].uAttr & FP_ATTR_CRYPTO) return 1;
  }
  return 0;
}

const wchar_t* NoMatchReason(int boundScan) {
  if (boundScan == -1) return texts::logon::NoFingerprints();
  if (boundScan == 0) return texts::logon::NoneBound();
  return texts::logon::NoMatch();
}

}  // namespace core
