// The key's fingerprint list as the window's last read left it, and the record a bind is
// waiting for. Every access goes through a lock of fpListMutex, so that a worker's read
// and the rows the UI thread shows always come from one read.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>

#include "common/Dev/device.h"

class FPListState {
 public:
  // One read of the key's list; `info.pRecords` is null, for the holder to point.
  struct Snapshot {
    FP_INFO info{};
    std::array<FP_RECORD, FP_MAX_RECORDS> records{};
    std::uint32_t ValidCount() const {
      return std::min<std::uint32_t>(info.uCount, FP_MAX_RECORDS);
    }
  };
  using Lock = std::unique_lock<std::mutex>;

  Lock Acquire() { return Lock(fpListMutex); }

  /// Reads the key's list through `session`, connecting it when needed and
  /// disconnecting after; a failed list read leaves what it leaves. 0 or the connection
  /// failure.
  std::uint32_t ReadFromKey(CFPDev& session, const Lock& held);
  /// The last read, with `pRecords` pointing into the copy's own records.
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
  std::array<FP_RECORD, FP_MAX_RECORDS> fpRecords{};
  FP_INFO fpInfo{};
  int pendingBindId = -1;
};
