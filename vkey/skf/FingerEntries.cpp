// The vendor fingerprint entries.
#include <algorithm>
#include <cstring>

#include "vkey/skf/Library.h"

using namespace vkey;
using namespace vkey::skf;

extern "C" SKF_EXPORT ULONG V_FP_GetInfo(DEVHANDLE hDev, FP_INFO* pInfo) {
  return guarded([&]() -> ULONG {
    const auto serial = handles().serialOf(hDev, HandleKind::Device);
    if (!serial) return SAR_INVALIDHANDLEERR;
    if (pInfo == nullptr || pInfo->pRecords == nullptr) return SAR_INVALIDPARAMERR;
    proto::FpInfo info;
    const uint32_t code = daemon().fpGetInfo(*serial, info);
    if (code != SAR_OK) return keyResult(code);
    const size_t count = std::min<size_t>(info.records.size(), FP_MAX_RECORDS);
    for (size_t i = 0; i < count; ++i) {
      FP_RECORD& out = pInfo->pRecords[i];
      std::memset(&out, 0, sizeof out);
      out.uId = info.records[i].id;
      std::memcpy(out.name, info.records[i].name.data(),
                  std::min(info.records[i].name.size(), sizeof out.name - 1));
      out.uAttr = info.records[i].attr;
    }
    pInfo->uReserved = 0;
    pInfo->uEnrollCount = info.enrollCount;
    pInfo->uMaxCount = info.maxCount;
    pInfo->uCount = static_cast<ULONG>(count);
    return SAR_OK;
  });
}

extern "C" SKF_EXPORT ULONG V_FP_SetAttr(DEVHANDLE hDev, ULONG uId, ULONG uAttr) {
  return guarded([&]() -> ULONG {
    const auto serial = handles().serialOf(hDev, HandleKind::Device);
    if (!serial) return SAR_INVALIDHANDLEERR;
    // The device handle names no application: the user state of one opened under it
    // is the proof the key asks for.
    return keyResult(daemon().fpSetAttr(*serial, uId, uAttr, handles().loginUnder(hDev)));
  });
}

extern "C" SKF_EXPORT ULONG V_FP_Register(HAPPLICATION hApp, FP_RECORD* pRecord) {
  return guarded([&]() -> ULONG {
    const auto app = handles().find(hApp, HandleKind::Application);
    if (!app) return SAR_INVALIDHANDLEERR;
    if (pRecord == nullptr) return SAR_INVALIDPARAMERR;
    const size_t nameLen = ::strnlen(pRecord->name, sizeof pRecord->name);
    if (nameLen == sizeof pRecord->name) return SAR_NAMELENERR;
    const std::string name(pRecord->name, nameLen);
    // The application's user state goes with every touch: the key enrols only for it.
    return sensorResult(
        daemon().fpRegister(app->serial, pRecord->uId, name, pRecord->uAttr, app->remote));
  });
}

extern "C" SKF_EXPORT ULONG V_FP_StopRegister(HAPPLICATION hApp, ULONG uId) {
  return guarded([&]() -> ULONG {
    const auto serial = handles().serialOf(hApp, HandleKind::Application);
    if (!serial) return SAR_INVALIDHANDLEERR;
    return keyResult(daemon().fpStopRegister(*serial, uId));
  });
}

extern "C" SKF_EXPORT ULONG V_FP_GetStatus(HAPPLICATION hApp, ULONG* pStatus) {
  return guarded([&]() -> ULONG {
    const auto serial = handles().serialOf(hApp, HandleKind::Application);
    if (!serial) return SAR_INVALIDHANDLEERR;
    if (pStatus == nullptr) return SAR_INVALIDPARAMERR;
    uint32_t status = 0;
    const uint32_t code = daemon().fpGetStatus(*serial, status);
    if (code == SAR_OK) *pStatus = status;
    return sensorResult(code);
  });
}

extern "C" SKF_EXPORT ULONG V_FP_Match(HAPPLICATION hApp, ULONG* pValue) {
  return guarded([&]() -> ULONG {
    const auto serial = handles().serialOf(hApp, HandleKind::Application);
    if (!serial) return SAR_INVALIDHANDLEERR;
    uint32_t matched = 0;
    uint64_t login = 0;
    const uint32_t code = token().matchLogin(*serial, matched, login);
    if (code == SAR_OK && pValue != nullptr) *pValue = matched;
    // A finger bound for encryption puts the application in the user state, as the
    // PIN does; a refused or absent finger leaves the state as it was.
    if (code == SAR_OK) replaceLogin(hApp, login);
    return sensorResult(code);
  });
}
