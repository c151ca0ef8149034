#include "MorvaneToolForWBF/core/FingerprintChanges.h"

#include "MorvaneToolForWBF/core/FingerprintRecords.h"
#include "MorvaneToolForWBF/texts/Texts.h"
#include "common/Dev/DevErrorText.h"

namespace core {

namespace {

bool IsValidId(int id) {
  return static_cast<unsigned>(id) <= 9;
}

// The session free, the owner authenticated, the key connected; Changed when the change
// may be made.
FingerprintChangeEnd Prepare(CFPDev& session, FingerprintFrontEnd& frontEnd) {
  if (!frontEnd.SessionFree()) return FingerprintChangeEnd::Busy;
  if (!frontEnd.Authenticate() || !frontEnd.Connect()) {
    session.Disconnect();
    return FingerprintChangeEnd::NotStarted;
  }
  return FingerprintChangeEnd::Changed;
}

}  // namespace

FingerprintChangeResult DeleteFingerprint(CFPDev& session, FingerprintFrontEnd& frontEnd, int id,
                                          const std::function<HRESULT(int)>& deleteOnSensor) {
  FP_RECORD record{};
  if (!IsValidId(id)) return {FingerprintChangeEnd::RefusedHere, texts::InvalidFid()};
  if (!frontEnd.FindRecord(id, record))
    return {FingerprintChangeEnd::RefusedHere, texts::DeleteNoRecord()};
  if (const auto end = Prepare(session, frontEnd); end != FingerprintChangeEnd::Changed)
    return {end, {}};
  const HRESULT rc = deleteOnSensor ? deleteOnSensor(id) : E_FAIL;
  session.Disconnect();
  if (rc == S_OK) return {FingerprintChangeEnd::Changed, {}};
  return {FingerprintChangeEnd::KeyRefused,
          texts::Format(texts::DeleteFailed(), GetDevErrorText(static_cast<std::uint32_t>(rc)))};
}

FingerprintChangeResult ChangeFingerprintBinding(CFPDev& session, FingerprintFrontEnd& frontEnd,
                                                 int id, BindChange change) {
  FP_RECORD record{};
  if (!IsValidId(id)) return {FingerprintChangeEnd::RefusedHere, texts::InvalidFid()};
  if (!frontEnd.FindRecord(id, record))
    return {FingerprintChangeEnd::RefusedHere, texts::BindNoRecord()};
  const bool bound = IsBound(record);
  if ((change == BindChange::Bind && bound) || (change == BindChange::Unbind && !bound))
    return {FingerprintChangeEnd::Unchanged, {}};
  if (const auto end = Prepare(session, frontEnd); end != FingerprintChangeEnd::Changed)
    return {end, {}};
  const std::uint32_t rc = session.FP_ToggleBind(static_cast<ULONG>(id), record.uAttr);
  session.Disconnect();
  if (rc == SAR_OK) return {FingerprintChangeEnd::Changed, {}};
  return {FingerprintChangeEnd::KeyRefused, GetDevErrorText(rc)};
}

}  // namespace core
