#include "MorvaneToolForWBF/core/Authentication.h"

#include "MorvaneToolForWBF/core/FingerprintRecords.h"
#include "MorvaneToolForWBF/core/KeyAnswers.h"
#include "MorvaneToolForWBF/texts/Texts.h"
#include "common/Dev/device.h"

namespace core {

BoundScan ScanBoundFingerprints(CFPDev& session) {
  if (!session.IsConnected() && session.Connect() != SAR_OK) return BoundScan::NotConnected;
  FingerprintRecords list;
  if (ReadFingerprintRecords(session, list) != SAR_OK || list.info.uCount == 0)
    return BoundScan::NoneHeld;
  return list.AnyBound() ? BoundScan::Bound : BoundScan::NoneBound;
}

const wchar_t* NoMatchReason(BoundScan scan) {
  if (scan == BoundScan::NoneHeld) return texts::logon::NoFingerprints();
  if (scan == BoundScan::NoneBound) return texts::logon::NoneBound();
  return texts::logon::NoMatch();
}

const wchar_t* MatchRefusalText(std::uint32_t rc, const std::function<BoundScan()>& boundScan) {
  switch (SortKeyAnswer(rc)) {
    case KeyAnswer::Locked:
      return texts::logon::MatchLocked();
    case KeyAnswer::NotBound:
      return texts::logon::MatchNoPermission();
    case KeyAnswer::WrongProof:
      return NoMatchReason(boundScan());
    default:
      return nullptr;
  }
}

}  // namespace core
