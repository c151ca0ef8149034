// Row actions that change the key: deleting one encryption fingerprint (through the
// sensor's vendor command) and flipping whether a fingerprint is bound for encryption.
#include "MorvaneToolForWBF/core/FingerprintChanges.h"
#include "MorvaneToolForWBF/manage/CryptoPage.h"
#include "MorvaneToolForWBF/manage/SessionFrontEnd.h"

using namespace toolkit;

// The page's side of the row changes: the record is looked up in the list of the last
// read.
class CryptoPage::FrontEnd : public core::FingerprintFrontEnd, public SessionFrontEnd {
 public:
  explicit FrontEnd(CryptoPage& page) : SessionFrontEnd(page.shared), page_(page) {}

  bool FindRecord(int id, FP_RECORD& record) override { return page_.fpList.Find(id, &record); }

 private:
  CryptoPage& page_;
};

void CryptoPage::OnFPDeleteClick(CControlUI* sender) {
  int id = -1;
  if (FingerprintLists::RowFingerprintId(sender, id)) DeleteFingerprint(id);
}

void CryptoPage::OnFPCryptCheckChanged(CControlUI* sender) {
  int id = -1;
  if (!FingerprintLists::RowFingerprintId(sender, id)) return;
  fpList.ExpectBind(id);
  BindFingerprint(id);
}

void CryptoPage::DeleteFingerprint(int uId) {
  FrontEnd frontEnd(*this);
  const core::FingerprintChangeResult result =
      core::DeleteFingerprint(*session, frontEnd, uId, shared.Services().deleteSensorFingerprint);
  if (result.end == core::FingerprintChangeEnd::Changed)
    return lists.UpdateFPList(FPLIST_REMOVE, uId);
  if (!result.text.empty()) shared.Info(result.text);
}

void CryptoPage::BindFingerprint(int uId) {
  FrontEnd frontEnd(*this);
  const core::FingerprintChangeResult result =
      core::ChangeFingerprintBinding(*session, frontEnd, uId, core::BindChange::Toggle);
  if (!result.text.empty()) shared.Info(result.text);
  // A refused change is shown too: the row's box returns to what the key holds.
  if (result.end == core::FingerprintChangeEnd::Changed ||
      result.end == core::FingerprintChangeEnd::KeyRefused)
    lists.UpdateFPList(FPLIST_REPLACE, uId);
}
