// Devices, applications and containers.
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include "vkey/skf/Library.h"

namespace vkey::skf::entries {

namespace {

constexpr const char* kOnlyName = "DEFAULT";

// Writes names as a list of zero-terminated strings ended by one more zero.
ULONG writeNameList(const std::vector<std::string>& names, LPSTR buf, ULONG* size) {
  if (size == nullptr) return SAR_INVALIDPARAMERR;
  size_t needed = 1;
  for (const std::string& n : names) needed += n.size() + 1;
  if (buf == nullptr) {
    *size = static_cast<ULONG>(needed);
    return SAR_OK;
  }
  if (*size < needed) {
    *size = static_cast<ULONG>(needed);
    return SAR_BUFFER_TOO_SMALL;
  }
  char* p = buf;
  for (const std::string& n : names) {
    std::memcpy(p, n.c_str(), n.size() + 1);
    p += n.size() + 1;
  }
  *p = '\0';
  *size = static_cast<ULONG>(needed);
  return SAR_OK;
}

// A caller asks for the size of the list and then for the list. The names a size query
// counted are kept for the list query that follows on the same thread, so that the list
// is the one the size was given for (a key plugged in between cannot make it too long)
// and the daemon is asked once.
struct CountedNames {
  BOOL present;
  std::chrono::steady_clock::time_point at;
  std::vector<std::string> names;
};
constexpr std::chrono::seconds kCountedNamesKept{1};
thread_local std::optional<CountedNames> t_counted;

}  // namespace

ULONG EnumDev(BOOL bPresent, LPSTR szNameList, ULONG* pulSize) {
  return guarded([&]() -> ULONG {
    if (pulSize == nullptr) return SAR_INVALIDPARAMERR;
    std::optional<CountedNames> counted = std::move(t_counted);
    t_counted.reset();
    const auto now = std::chrono::steady_clock::now();
    if (szNameList != nullptr && counted && counted->present == bPresent &&
        now - counted->at < kCountedNamesKept) {
      const ULONG result = writeNameList(counted->names, szNameList, pulSize);
      if (result == SAR_BUFFER_TOO_SMALL) t_counted = std::move(counted);
      return result;
    }
    std::vector<proto::KeyInfo> keys;
    const uint32_t code = daemon().listKeys(keys);
    if (code != SAR_OK) return keyResult(code);
    std::vector<std::string> names;
    for (const proto::KeyInfo& k : keys) {
      if (k.plugged || !bPresent) names.push_back(k.interfaceName);
    }
    const ULONG result = writeNameList(names, szNameList, pulSize);
    if (szNameList == nullptr && result == SAR_OK) {
      t_counted = CountedNames{bPresent, now, std::move(names)};
    }
    return result;
  });
}

ULONG ConnectDev(LPSTR szName, DEVHANDLE* phDev) {
  return guarded([&]() -> ULONG {
    if (phDev == nullptr) return SAR_INVALIDPARAMERR;
    *phDev = nullptr;
    const auto name = boundedString(szName, proto::kMaxDeviceName);
    if (!name || name->empty()) return SAR_INVALIDPARAMERR;
    std::string serial;
    const uint32_t code = daemon().resolveKey(*name, serial);
    if (code != SAR_OK) return keyResult(code);
    *phDev = handles().add(HandleKind::Device, serial, nullptr);
    return SAR_OK;
  });
}

ULONG DisConnectDev(DEVHANDLE hDev) {
  return guarded([&]() -> ULONG { return closeHandle(hDev, HandleKind::Device); });
}

ULONG GetDevState(LPSTR szDevName, ULONG* pulDevState) {
  return guarded([&]() -> ULONG {
    if (pulDevState == nullptr) return SAR_INVALIDPARAMERR;
    const auto name = boundedString(szDevName, proto::kMaxDeviceName);
    if (!name) return SAR_INVALIDPARAMERR;
    std::string serial;
    const uint32_t code = daemon().resolveKey(*name, serial);
    if (code == client::kNoDaemon) return SAR_DEVICE_REMOVED;
    *pulDevState = code == SAR_OK ? 1 : 0;  // present or absent
    return SAR_OK;
  });
}

ULONG EnumApplication(DEVHANDLE hDev, LPSTR szAppName, ULONG* pulSize) {
  return guarded([&]() -> ULONG {
    if (!handles().serialOf(hDev, HandleKind::Device)) return SAR_INVALIDHANDLEERR;
    return writeNameList({kOnlyName}, szAppName, pulSize);
  });
}

ULONG OpenApplication(DEVHANDLE hDev, LPSTR szAppName, HAPPLICATION* phApplication) {
  return guarded([&]() -> ULONG {
    if (phApplication == nullptr) return SAR_INVALIDPARAMERR;
    *phApplication = nullptr;
    const auto serial = handles().serialOf(hDev, HandleKind::Device);
    if (!serial) return SAR_INVALIDHANDLEERR;
    const auto name = boundedString(szAppName, 64);
    if (!name) return SAR_INVALIDPARAMERR;
    if (*name != kOnlyName) return SAR_APPLICATION_NOT_EXISTS;
    *phApplication = handles().add(HandleKind::Application, *serial, hDev);
    return SAR_OK;
  });
}

ULONG CloseApplication(HAPPLICATION hApplication) {
  return guarded([&]() -> ULONG { return closeHandle(hApplication, HandleKind::Application); });
}

ULONG EnumContainer(HAPPLICATION hApplication, LPSTR szContainerName, ULONG* pulSize) {
  return guarded([&]() -> ULONG {
    if (!handles().serialOf(hApplication, HandleKind::Application)) return SAR_INVALIDHANDLEERR;
    return writeNameList({kOnlyName}, szContainerName, pulSize);
  });
}

ULONG OpenContainer(HAPPLICATION hApplication, LPSTR szContainerName, HCONTAINER* phContainer) {
  return guarded([&]() -> ULONG {
    if (phContainer == nullptr) return SAR_INVALIDPARAMERR;
    *phContainer = nullptr;
    const auto serial = handles().serialOf(hApplication, HandleKind::Application);
    if (!serial) return SAR_INVALIDHANDLEERR;
    const auto name = boundedString(szContainerName, 64);
    if (!name) return SAR_INVALIDPARAMERR;
    // The key's code for a missing container: like a missing file of the application.
    if (*name != kOnlyName) return SAR_FILE_NOT_EXIST;
    *phContainer = handles().add(HandleKind::Container, *serial, hApplication);
    return SAR_OK;
  });
}

ULONG CloseContainer(HCONTAINER hContainer) {
  return guarded([&]() -> ULONG { return closeHandle(hContainer, HandleKind::Container); });
}

}  // namespace vkey::skf::entries
