#include "MorvaneToolForWBF/manage/FPListState.h"

std::uint32_t FPListState::ReadFromKey(CFPDev& session, const Lock& /*held*/) {
  if (!session.IsConnected()) {
    const std::uint32_t rc = session.Connect();
    if (rc != 0) return rc;
  }
  fpRecords.fill(FP_RECORD{});
  fpInfo = FP_INFO{};
  fpInfo.pRecords = fpRecords.data();
  session.FP_GetInfo(fpInfo);  // a failed read leaves what it leaves; no message
  session.Disconnect();
  return 0;
}

FPListState::Snapshot FPListState::Copy(const Lock& /*held*/) const {
  Snapshot snapshot;
  snapshot.info = fpInfo;
  snapshot.records = fpRecords;
  snapshot.info.pRecords = nullptr;
  return snapshot;
}

bool FPListState::Find(int uId, FP_RECORD* out) {
  const Lock held = Acquire();
  const std::uint32_t count = std::min<std::uint32_t>(fpInfo.uCount, FP_MAX_RECORDS);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (static_cast<int>(fpRecords[i].uId) == uId) {
      *out = fpRecords[i];
      return true;
    }
  }
  return false;
}

void FPListState::ExpectBind(int uId) {
  const Lock held = Acquire();
  pendingBindId = uId;
}

bool FPListState::TakeBind(int uId, const Lock& /*held*/) {
  if (pendingBindId != uId) return false;
  pendingBindId = -1;
  return true;
}
