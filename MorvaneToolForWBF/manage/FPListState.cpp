/*
 * Keeps the key's last list under one mutex. Methods that take a Lock rely on the caller holding
 * it; Find and ExpectBind lock for themselves, so they must not be called with it held.
 */
#include "MorvaneToolForWBF/manage/FPListState.h"

std::uint32_t FPListState::ReadFromKey(CFPDev& session, const Lock& /*held*/) {
  if (!session.IsConnected()) {
    const std::uint32_t rc = session.Connect();
    if (rc != 0) return rc;
  }
  core::ReadFingerprintRecords(session,
                               lastRead);  // a failed read leaves what it leaves; no message
  // This also ends a connection the caller had opened, so later use must connect again.
  session.Disconnect();
  return 0;
}

FPListState::Snapshot FPListState::Copy(const Lock& /*held*/) const {
  return lastRead;
}

bool FPListState::Find(int uId, FP_RECORD* out) {
  const Lock held = Acquire();
  // Cast to unsigned, -1 would be looked up as 4294967295.
  const FP_RECORD* found = uId < 0 ? nullptr : lastRead.Find(static_cast<std::uint32_t>(uId));
  if (found == nullptr) return false;
  *out = *found;
  return true;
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
