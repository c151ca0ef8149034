// Row actions that change the key: deleting one encryption fingerprint (through the
// sensor's vendor command) and flipping whether a fingerprint is bound for encryption.
#include "MorvaneToolForWBF/core/FingerprintChanges.h"
#include "MorvaneToolForWBF/manage/PageFrontEnd.h"

using namespace toolkit;

void CMorvaneWin::OnFPDeleteClick(CControlUI* sender) {
  int id = -1;
  if (RowFingerprintId(sender, id)) DeleteFingerprint(id);
}

void CMorvaneWin::OnFPCryptCheckChanged(CControlUI* sender) {
  int id = -1;
  if (!RowFingerprintId(sender, id)) return;
  fpList.ExpectBind(id);
  BindFingerprint(id);
}

void CMorvaneWin::DeleteFingerprint(int uId) {
  PageFrontEnd frontEnd(*this);
  const core::FingerprintChangeResult result =
      core::DeleteFingerprint(*session, frontEnd, uId, Services().deleteSensorFingerprint);
  if (result.end == core::FingerprintChangeEnd::Changed) return UpdateFPList(FPLIST_REMOVE, uId);
  if (!result.text.empty()) Info(result.text);
}

void CMorvaneWin::BindFingerprint(int uId) {
  PageFrontEnd frontEnd(*this);
  const core::FingerprintChangeResult result =
      core::ChangeFingerprintBinding(*session, frontEnd, uId, core::BindChange::Toggle);
  if (!result.text.empty()) Info(result.text);
  // A refused change is shown too: the row's box returns to what the key holds.
  if (result.end == core::FingerprintChangeEnd::Changed ||
      result.end == core::FingerprintChangeEnd::KeyRefused)
    UpdateFPList(FPLIST_REPLACE, uId);
}
