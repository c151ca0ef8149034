// The two fingerprint lists, shared by the system-login and encryption pages:
// system-login records in fpWBFList, the others in fpCryptoList.
#pragma once

#include <optional>

#include "MorvaneToolForWBF/manage/FPListState.h"
#include "MorvaneToolForWBF/manage/ManagePages.h"
#include "MorvaneToolForWBF/manage/ManageSession.h"
#include "platform/toolkit/Toolkit.h"

class FingerprintLists {
 public:
  using FPListSnapshot = FPListState::Snapshot;

  FingerprintLists(ManageSession& shared, FPListState& fpList);

  // Finds the lists and merges the row file's window settings (start-up).
  void AttachControls();
  void UpdateFPList(FPListMode mode, int uId);
  void AddFPListItem(FP_RECORD record);
  int FindFPRecord(int uId, FP_RECORD* out);
  // Sets `id` to the identifier shown by the row that tags `control`; false without a
  // row or label.
  static bool RowFingerprintId(toolkit::CControlUI* control, int& id);
  toolkit::CListUI* CryptoList() { return cryptoList; }

 private:
  // Row changes of UpdateFPList on the UI thread, from a snapshot read under `lock`.
  void ApplyFPListChange(FPListMode mode, int uId, int pendingId, const FPListSnapshot& snapshot,
                         const FPListState::Lock& lock);
  // The list-row layout, read and parsed once; null when the skin lacks it.
  const toolkit::LayoutDocument* RowLayout();
  // Builds the row that shows `record`; null without the row layout.
  toolkit::CControlUI* MakeFPListRow(FP_RECORD record);

  ManageSession& shared;
  std::unique_ptr<CFPDev>& session;
  FPListState& fpList;
  toolkit::CListUI* wbfList = nullptr;
  toolkit::CListUI* cryptoList = nullptr;
  // The list-row layout file, parsed once.
  std::optional<toolkit::LayoutDocument> rowLayout;
};
