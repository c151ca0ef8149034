#include "MorvaneToolForWBF/core/EnrolSteps.h"

#include <algorithm>
#include <array>
#include <thread>

#include "common/Dev/device.h"

namespace core {

namespace {

struct KeyList {
  KeyList() { info.pRecords = records.data(); }
  FP_INFO info{};
  std::array<FP_RECORD, FP_MAX_RECORDS> records{};
};

}  // namespace

std::uint32_t ReadEnrollCount(CFPDev& session) {
  KeyList list;
  if (session.FP_GetInfo(list.info) != 0) return 0;
  return list.info.uEnrollCount;
}

bool KeyHoldsRecord(CFPDev& session, std::uint32_t id) {
  KeyList list;
  if (session.FP_GetInfo(list.info) != 0) return true;
  const std::uint32_t count = std::min<std::uint32_t>(list.info.uCount, FP_MAX_RECORDS);
  return std::any_of(list.records.begin(), list.records.begin() + count,
                     [id](const FP_RECORD& r) { return r.uId == id; });
}

void PauseAfterQuickFailure(EnrolClock::time_point callStart) {
  if (EnrolClock::now() - callStart < kQuickAnswer) std::this_thread::sleep_for(kFailedCallPause);
}

}  // namespace core
