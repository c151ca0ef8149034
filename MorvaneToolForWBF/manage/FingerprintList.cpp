// The two fingerprint lists: system-login records in fpWBFList, the others in
// fpCryptoList. UpdateFPList reads the key under the list lock and changes the rows on
// the UI thread; called from a worker, it reads on the worker and posts the row
// changes, so the worker never waits for the UI thread.
#include <cwchar>

#include "MorvaneToolForWBF/manage/FingerprintList.h"

#include "MorvaneToolForWBF/core/FingerprintRecords.h"
#include "MorvaneToolForWBF/texts/Texts.h"
#include "MorvaneToolForWBF/ui/LayoutChoice.h"
#include "MorvaneToolForWBF/ui/MsgWin.h"
#include "common/Dev/DevErrorText.h"

using namespace toolkit;

namespace {

CControlUI* InRow(CControlUI* row, const wchar_t* name) {
  auto* container = dynamic_cast<CContainerUI*>(row);
  return container != nullptr ? container->FindSubControl(name) : nullptr;
}

}  // namespace

FingerprintLists::FingerprintLists(ManageSession& owner, FPListState& listState)
    : shared(owner), session(owner.Session()), fpList(listState) {}

void FingerprintLists::AttachControls() {
  wbfList = dynamic_cast<CListUI*>(shared.Find(L"fpWBFList"));
  cryptoList = dynamic_cast<CListUI*>(shared.Find(L"fpCryptoList"));
  // The row file's font and window settings are merged into the window (no resizing
  // from the border, the wider caption band), as building a row with it would.
  if (const LayoutDocument* layout = RowLayout())
    CDialogBuilder::MergeWindowSettings(*layout, &shared.Window().PaintManager());
}

bool FingerprintLists::RowFingerprintId(CControlUI* control, int& id) {
  if (control == nullptr || control->GetTag() == 0) return false;
  CControlUI* label = InRow(reinterpret_cast<CControlUI*>(control->GetTag()), L"fpItemFidLabel");
  if (label == nullptr) return false;
  id = static_cast<int>(std::wcstol(label->GetText().c_str(), nullptr, 10));
  return true;
}

int FingerprintLists::FindFPRecord(int uId, FP_RECORD* out) {
  if (out == nullptr) return -1;
  return fpList.Find(uId, out) ? 0 : -1;
}

void FingerprintLists::UpdateFPList(FPListMode mode, int uId) {
  const bool onUiThread = IsUiThread();
  FPListSnapshot snapshot;
  std::uint32_t rc = 0;
  int pendingId = 0;
  {
    const FPListState::Lock lock = fpList.Acquire();
    if (mode == FPLIST_RELOAD && onUiThread) {
      if (wbfList != nullptr) wbfList->RemoveAll();
      if (cryptoList != nullptr) cryptoList->RemoveAll();
    }
    rc = fpList.ReadFromKey(*session, lock);
    if (rc == 0) snapshot = fpList.Copy(lock);
    pendingId = static_cast<int>(shared.PendingRecord().uId);
    // Row changes of the UI thread stay inside the lock, as the read they show.
    if (onUiThread && rc == 0) ApplyFPListChange(mode, uId, pendingId, snapshot, lock);
  }
  if (onUiThread) {
    if (rc != 0) shared.ConnectFailBox(rc);
    return;
  }
  shared.Post([this, mode, uId, pendingId, rc, snapshot] {
    if (rc != 0) {
      if (mode == FPLIST_RELOAD) {
        if (wbfList != nullptr) wbfList->RemoveAll();
        if (cryptoList != nullptr) cryptoList->RemoveAll();
      }
      shared.ConnectFailBox(rc);
      return;
    }
    const FPListState::Lock lock = fpList.Acquire();
    if (mode == FPLIST_RELOAD) {
      if (wbfList != nullptr) wbfList->RemoveAll();
      if (cryptoList != nullptr) cryptoList->RemoveAll();
    }
    ApplyFPListChange(mode, uId, pendingId, snapshot, lock);
  });
}

void FingerprintLists::ApplyFPListChange(FPListMode mode, int uId, int pendingId,
                                         const FPListSnapshot& snapshot,
                                         const FPListState::Lock& lock) {
  const std::uint32_t count = snapshot.ValidCount();
  if (mode == FPLIST_RELOAD) {
    for (std::uint32_t i = 0; i < count; ++i) AddFPListItem(snapshot.records[i]);
    return;
  }
  if (mode == FPLIST_ADD_PENDING) {
    for (std::uint32_t i = 0; i < count; ++i) {
      if (static_cast<int>(snapshot.records[i].uId) == pendingId) {
        AddFPListItem(snapshot.records[i]);
        break;
      }
    }
    return;
  }
  if (mode != FPLIST_REMOVE && mode != FPLIST_REPLACE) return;
  CListUI* current = shared.CurrentPage() == PAGE_WBF ? wbfList : cryptoList;
  if (current != nullptr) {
    for (int i = 0; i < current->GetCount(); ++i) {
      CControlUI* row = current->GetItemAt(i);
      if (static_cast<int>(std::wcstol(row->GetUserData().c_str(), nullptr, 10)) == uId &&
          !row->GetUserData().empty()) {
        current->Remove(row);
        break;
      }
    }
  }
  if (mode == FPLIST_REPLACE) {
    for (std::uint32_t i = 0; i < count; ++i) {
      if (fpList.TakeBind(static_cast<int>(snapshot.records[i].uId), lock)) {
        AddFPListItem(snapshot.records[i]);
        break;
      }
    }
  }
}

const LayoutDocument* FingerprintLists::RowLayout() {
  if (!rowLayout) {
    std::vector<unsigned char> bytes;
    if (!shared.Window().PaintManager().ReadSkinFile(ui::LanguageLayout(L"FP_List_Data"), bytes))
      return nullptr;
    rowLayout =
        ParseLayout(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  return rowLayout ? &*rowLayout : nullptr;
}

void FingerprintLists::AddFPListItem(FP_RECORD record) {
  CListUI* list = core::IsLoginFingerprint(record) ? wbfList : cryptoList;
  if (list == nullptr) return;
  // A list on a page not shown builds its rows when they are first needed.
  list->AddDeferred([this, record]() -> CControlUI* { return MakeFPListRow(record); });
}

CControlUI* FingerprintLists::MakeFPListRow(FP_RECORD record) {
  // The row file's settings were merged into the window at start-up and a later merge
  // changes nothing more, so rows are built without merging again.
  const LayoutDocument* layout = RowLayout();
  if (layout == nullptr) return nullptr;
  CDialogBuilder builder;
  CControlUI* row = builder.CreateFromDocument(*layout, &shared.Window(), nullptr);
  if (row == nullptr) return nullptr;
  row->SetMinHeight(28);
  const std::wstring id = std::to_wstring(record.uId);
  if (CControlUI* label = InRow(row, L"fpItemFidLabel")) label->SetText(id);
  row->SetUserData(id);
  const UINT_PTR tag = reinterpret_cast<UINT_PTR>(row);

  const std::wstring name = FP_RecordName(record);
  if (CControlUI* nameBtn = InRow(row, L"fpItemNameBtn")) {
    nameBtn->SetText(name);
    nameBtn->SetVisible(true);
    nameBtn->SetTag(tag);
  }
  if (CControlUI* nameEdit = InRow(row, L"fpItemNameEdit")) {
    nameEdit->SetText(name);
    nameEdit->SetVisible(false);
    nameEdit->SetTag(tag);
  }
  // Each box is tagged only after its state is set, so the notifications of building
  // find no row and start nothing.
  auto setBox = [&](const wchar_t* box, const wchar_t* text, bool checked) {
    if (auto* check = dynamic_cast<CCheckBoxUI*>(InRow(row, box))) {
      check->SetCheck(checked, true);
      if (CControlUI* label = InRow(row, text)) label->SetText(texts::BindingState(checked));
      check->SetTag(tag);
    }
  };
  const bool isWbf = core::IsLoginFingerprint(record);
  setBox(L"fpItemCryptCheckBox", L"fpItemCryptText", core::IsBound(record));
  setBox(L"fpItemWBFCheckBox", L"fpItemWBFText", isWbf);
  if (CControlUI* del = InRow(row, L"fpItemDeleteBtn")) {
    del->SetVisible(!isWbf);
    del->SetEnabled(!isWbf);
    del->SetToolTip(isWbf ? texts::DeleteWbfTip() : texts::DeleteCryptoTip());
    del->SetTag(tag);
  }
  return row;
}
