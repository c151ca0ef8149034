// The device as a token: its information and label, the random and the device
// authentication, the device authentication key, and the lock across connections.
#include <string.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "vkey/skf/Library.h"
#include "vkey/skf/TokenEntries.h"

namespace vkey::skf::entries {

namespace {

constexpr char kManufacturer[] = "Morvane";
constexpr char kIssuer[] = "Morvane software key";
// One lock request waits at most this long in vkeyd; longer timeouts ask again.
constexpr ULONG kLockSliceMs = 2000;
constexpr ULONG kWaitForever = 0xFFFFFFFFu;

void copyText(char* field, size_t size, const std::string& text) {
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

}  // namespace

ULONG GetDevInfo(DEVHANDLE hDev, DEVINFO* pDevInfo) {
  return guarded([&]() -> ULONG {
    const auto device = handles().find(hDev, HandleKind::Device);
    if (!device) return SAR_INVALIDHANDLEERR;
    if (pDevInfo == nullptr) return SAR_INVALIDPARAMERR;
    std::string label;
    uint32_t total = 0;
    uint32_t free = 0;
    const uint32_t code = token().devInfo(device->serial, label, total, free);
    if (code != SAR_OK) return keyResult(code);
    DEVINFO info;
    std::memset(&info, 0, sizeof info);
    info.Version = {1, 0};
    copyText(info.Manufacturer, sizeof info.Manufacturer, kManufacturer);
    copyText(info.Issuer, sizeof info.Issuer, kIssuer);
    copyText(info.Label, sizeof info.Label, label);
    copyText(info.SerialNumber, sizeof info.SerialNumber, device->serial);
    info.HWVersion = {1, 0};
    info.FirmwareVersion = {1, 0};
    info.AlgSymCap = SGD_SM4_ECB | SGD_SM4_CBC;
    info.AlgAsymCap = SGD_SM2_1 | SGD_SM2_3;
    info.AlgHashCap = SGD_SM3 | SGD_SHA1 | SGD_SHA256;
    info.DevAuthAlgId = SGD_SM4_ECB;
    info.TotalSpace = total;
    info.FreeSpace = free;
    info.MaxECCBufferSize = static_cast<ULONG>(proto::kMaxEccData);
    info.MaxBufferSize = static_cast<ULONG>(proto::kMaxTokenData);
    std::memcpy(pDevInfo, &info, sizeof info);
    return SAR_OK;
  });
}

ULONG SetLabel(DEVHANDLE hDev, LPSTR szLabel) {
  return guarded([&]() -> ULONG {
    const auto device = handles().find(hDev, HandleKind::Device);
    if (!device) return SAR_INVALIDHANDLEERR;
    if (szLabel == nullptr) return SAR_INVALIDPARAMERR;
    const auto label = boundedString(szLabel, proto::kMaxLabel);
    if (!label) return SAR_NAMELENERR;
    return keyResult(token().setLabel(device->serial, *label, handles().loginUnder(hDev)));
  });
}

ULONG GenRandom(DEVHANDLE hDev, BYTE* pbRandom, ULONG ulRandomLen) {
  return guarded([&]() -> ULONG {
    ULONG failure = SAR_OK;
    const uint64_t session = deviceSession(hDev, &failure);
    if (session == 0) return failure;
    if (pbRandom == nullptr || ulRandomLen == 0) return SAR_INVALIDPARAMERR;
    if (ulRandomLen > proto::kMaxRandom) return SAR_INDATALENERR;
    std::vector<uint8_t> bytes;
    const uint32_t code = token().random(session, ulRandomLen, bytes);
    if (code != SAR_OK) return keyResult(code);
    if (bytes.size() != ulRandomLen) return SAR_GENRANDERR;
    if (!bytes.empty()) std::memcpy(pbRandom, bytes.data(), bytes.size());
    return SAR_OK;
  });
}

ULONG DevAuth(DEVHANDLE hDev, BYTE* pbAuthData, ULONG ulLen) {
  return guarded([&]() -> ULONG {
    ULONG failure = SAR_OK;
    const uint64_t session = deviceSession(hDev, &failure);
    if (session == 0) return failure;
    if (pbAuthData == nullptr) return SAR_INVALIDPARAMERR;
    if (ulLen != 16) return SAR_INDATALENERR;
    return keyResult(token().devAuth(session, {pbAuthData, ulLen}));
  });
}

ULONG ChangeDevAuthKey(DEVHANDLE hDev, BYTE* pbKeyValue, ULONG ulKeyLen) {
  return guarded([&]() -> ULONG {
    ULONG failure = SAR_OK;
    const uint64_t session = deviceSession(hDev, &failure);
    if (session == 0) return failure;
    if (pbKeyValue == nullptr) return SAR_INVALIDPARAMERR;
    if (ulKeyLen != 16) return SAR_INDATALENERR;
    return keyResult(token().changeDevAuthKey(session, {pbKeyValue, ulKeyLen}));
  });
}

ULONG LockDev(DEVHANDLE hDev, ULONG ulTimeOut) {
  return guarded([&]() -> ULONG {
    ULONG failure = SAR_OK;
    const uint64_t session = deviceSession(hDev, &failure);
    if (session == 0) return failure;
    // The wait runs in vkeyd in slices, each well inside the client's reply timeout.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ulTimeOut);
    for (;;) {
      ULONG slice = kLockSliceMs;
      if (ulTimeOut != kWaitForever) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        slice = static_cast<ULONG>(std::clamp<int64_t>(left.count(), 0, kLockSliceMs));
      }
      const uint32_t code = token().lock(session, slice);
      if (code != SAR_TIMEOUTERR) return keyResult(code);
      if (ulTimeOut != kWaitForever && std::chrono::steady_clock::now() >= deadline) {
        return SAR_TIMEOUTERR;
      }
    }
  });
}

ULONG UnlockDev(DEVHANDLE hDev) {
  return guarded([&]() -> ULONG {
    const auto device = handles().find(hDev, HandleKind::Device);
    if (!device) return SAR_INVALIDHANDLEERR;
    // A connection that never locked holds nothing to give back.
    if (device->remote == 0) return SAR_OK;
    return keyResult(token().unlock(device->remote));
  });
}

}  // namespace vkey::skf::entries
