#include "MorvaneToolForWBF/core/EnrolSetup.h"

#include <cstring>

#include "MorvaneToolForWBF/core/EnrolSteps.h"
#include "MorvaneToolForWBF/core/FingerprintRecords.h"
#include "MorvaneToolForWBF/texts/Texts.h"
#include "common/Dev/device.h"

namespace core {

EnrolSetup PrepareEnrolment(CFPDev& session, std::uint32_t attribute, EnrolFrontEnd& frontEnd) {
  EnrolSetup setup;
  // At most one enrolment: a running one refuses the start, a stopping one is awaited.
  if (!frontEnd.SessionFree()) return {EnrolSetupEnd::Busy};
  if (!frontEnd.Connect()) return {EnrolSetupEnd::NotConnected};
  const FingerprintRecords& lastRead = frontEnd.LastRead();
  std::int32_t freeId = -1;
  if (const wchar_t* refusal = CheckEnrolmentRoom(session, lastRead, freeId))
    return {EnrolSetupEnd::NoRoom, refusal};
  // The key says how many touches it needs: the last list read may predate the key
  // (plugged in after the list was read) and then holds 0. That read is kept only for a
  // key that does not answer now.
  setup.enrollCount = lastRead.info.uEnrollCount;
  if (const std::uint32_t fresh = ReadEnrollCount(session); fresh != 0) setup.enrollCount = fresh;
  if (!frontEnd.ReadyForProof(attribute)) return setup;
  if (!frontEnd.Authenticate()) return setup;

  char name[32] = {};
  if (attribute == FP_ATTR_CRYPTO && !frontEnd.ChooseName(name)) return setup;
  setup.record.uId = static_cast<ULONG>(freeId);
  setup.record.uAttr = attribute;
  std::memcpy(setup.record.name, name, sizeof(setup.record.name) - 1);
  setup.end = EnrolSetupEnd::Ready;
  return setup;
}

NameCheck CheckFingerprintName(const std::wstring& name, const FingerprintRecords& list,
                               char* nameOut) {
  FingerprintRecords copy = list;
  const FP_INFO shown = copy.InfoWithRecords();
  return ToNameCheck(CFPDev::FP_CheckName(name, &shown, nameOut));
}

const wchar_t* CryptoEnrolEndText(const CryptoEnrolResult& result) {
  switch (result.end) {
    case CryptoEnrolEnd::TimedOut:
      // The stop's own result says whether the key still waits for touches.
      return result.code == 0 ? texts::TimedOut() : texts::TimedOutStopFailed();
    case CryptoEnrolEnd::Incomplete:
      return texts::RegistrationIncomplete();
    case CryptoEnrolEnd::Enrolled:
    case CryptoEnrolEnd::Cancelled:
    case CryptoEnrolEnd::Failed:
      break;
  }
  return nullptr;
}

}  // namespace core
