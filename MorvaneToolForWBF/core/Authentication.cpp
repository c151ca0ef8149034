#include "MorvaneToolForWBF/core/Authentication.h"

#include "MorvaneToolForWBF/core/FingerprintRecords.h"
#include "MorvaneToolForWBF/core/PinRules.h"
#include "MorvaneToolForWBF/texts/Texts.h"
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
  FingerprintRecords list;
  if (ReadFingerprintRecords(session, list) != SAR_OK || list.info.uCount == 0) return -1;
  return list.AnyBound() ? 1 : 0;
}

const wchar_t* NoMatchReason(int boundScan) {
  if (boundScan == -1) return texts::logon::NoFingerprints();
  if (boundScan == 0) return texts::logon::NoneBound();
  return texts::logon::NoMatch();
}

const wchar_t* MatchRefusalText(std::uint32_t rc, const std::function<int()>& boundScan) {
  if (rc == SAR_PIN_LOCKED) return texts::logon::MatchLocked();
  if (rc == FP_ERR_NO_PERMISSION) return texts::logon::MatchNoPermission();
  if (rc == SAR_PIN_INCORRECT || rc == FP_ERR_NO_MATCH) return NoMatchReason(boundScan());
  return nullptr;
}

}  // namespace core
