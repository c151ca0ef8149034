// Row actions that change the key: deleting one encryption fingerprint (through the
// sensor's vendor command) and flipping whether a fingerprint is bound for encryption.
#include "MorvaneToolForWBF/MorvaneWin.h"
#include "MorvaneToolForWBF/core/Texts.h"
#include "common/Dev/DevErrorText.h"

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
  if (static_cast<unsigned>(uId) > 9) return Info(texts::InvalidFid());
  FP_RECORD record{};
  if (FindFPRecord(uId, &record) != 0) return Info(texts::DeleteNoRecord());
  if (!SessionFreeForUi()) return;
  if (!Authenticate()) return;
  if (!ConnectOrTellUser()) return;
  const auto& deleteOne = Services().deleteSensorFingerprint;
  const HRESULT rc = deleteOne ? deleteOne(uId) : E_FAIL;
  if (rc == S_OK) {
    session->Disconnect();
    UpdateFPList(FPLIST_REMOVE, uId);
    return;
  }
  Info(texts::Format(texts::DeleteFailed(), GetDevErrorText(static_cast<std::uint32_t>(rc))));
  // Nothing else of the action needs the key any more.
  session->Disconnect();
}

void CMorvaneWin::BindFingerprint(int uId) {
  if (uId < 0) return Info(texts::InvalidFid());
  FP_RECORD record{};
  if (FindFPRecord(uId, &record) != 0) return Info(texts::BindNoRecord());
  if (!SessionFreeForUi()) return;
  if (!Authenticate()) return;
  if (!ConnectOrTellUser()) return;
  session->FP_ToggleBind(static_cast<ULONG>(uId), record.uAttr);
  session->Disconnect();
  UpdateFPList(FPLIST_REPLACE, uId);
}
