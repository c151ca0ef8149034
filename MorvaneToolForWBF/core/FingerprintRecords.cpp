#include "MorvaneToolForWBF/core/FingerprintRecords.h"

#include <algorithm>

#include "MorvaneToolForWBF/texts/Texts.h"

namespace core {

std::uint32_t FingerprintRecords::ValidCount() const {
  return std::min<std::uint32_t>(info.uCount, FP_MAX_RECORDS);
}

const FP_RECORD* FingerprintRecords::Find(std::uint32_t id) const {
  for (std::uint32_t i = 0; i < ValidCount(); ++i) {
    if (records[i].uId == id) return &records[i];
  }
  return nullptr;
}

bool FingerprintRecords::AnyBound() const {
  for (std::uint32_t i = 0; i < ValidCount(); ++i) {
    if (IsBound(records[i])) return true;
  }
  return false;
}

std::uint32_t ReadFingerprintRecords(CFPDev& session, FingerprintRecords& list) {
  list = FingerprintRecords{};
  list.info.pRecords = list.records.data();
  const std::uint32_t rc = session.FP_GetInfo(list.info);
  list.info.pRecords = nullptr;
  return rc;
}

const wchar_t* CheckEnrolmentRoom(CFPDev& session, const FingerprintRecords& list,
                                  std::int32_t& freeId) {
  if (list.Full()) return texts::RegistrationFull();
  freeId = session.FP_GetFreeId();
  if (static_cast<std::uint32_t>(freeId) > 9) return texts::NoFreeId();
  return nullptr;
}

}  // namespace core
