// The key's fingerprint list as the window's last read left it, and the record a bind is
// waiting for. Every access goes through a lock of fpListMutex, so that a worker's read
// and the rows the UI thread shows always come from one read.
#pragma once

#include <cstdint>
#include <mutex>

#include "MorvaneToolForWBF/core/FingerprintRecords.h"

class FPListState {
 public:
  // One read of the key's list.
  using Snapshot = core::FingerprintRecords;
  using Lock = std::unique_lock<std::mutex>;

  Lock Acquire() { return Lock(fpListMutex); }

  /// Reads the key's list through `session`, connecting it when needed and
  /// disconnecting after; a failed list read leaves what it leaves. 0 or the connection
  /// failure.
  std::uint32_t ReadFromKey(CFPDev& session, const Lock& held);
  /// The last read.
  Snapshot Copy(const Lock& held) const;
  /// The record with `uId` among the slots the last read filled (a zeroed slot must not
  /// pass for record 0).
  bool Find(int uId, FP_RECORD* out);

  /// The record whose bind the next list replacement shows; -1 when none.
  void ExpectBind(int uId);
  /// Whether `uId` is the record a bind waits for; if so, it is no longer awaited.
  bool TakeBind(int uId, const Lock& held);

 private:
  std::mutex fpListMutex;
  Snapshot lastRead;
  int pendingBindId = -1;
};
