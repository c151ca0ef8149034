#include "common/Dev/device.h"

#include <cstring>
#include <new>
#include <vector>

#include "common/Secrets/SecretString.h"
#include "platform/base/Utf8.h"

namespace {

char kDefaultName[] = "DEFAULT";

// The name list holds device-interface paths of the plugged keys; a library that
// reports more than this is broken, and its size is not trusted for an allocation.
constexpr ULONG kMaxNameListBytes = 4096;

// A path without a folder would send the loader through the system's search path and
// could load another library of that name; only a library at a known place is used.
bool HasFolder(const std::string& path) {
  return path.find('/') != std::string::npos;
}

// A PIN's UTF-8 form as the library takes it; false when it does not fit `limit`
// bytes with its terminator.
bool PinForLibrary(std::wstring_view pin, size_t limit, secrets::SecretString& utf8) {
  platform::WideToUtf8(pin, utf8);
  return utf8.size() + 1 <= limit;
}

}  // namespace

CFPDev::CFPDev() : CFPDev(platform::GetProgramFolder() + "SKF.dll") {}

CFPDev::CFPDev(const std::string& libraryPath)
    : library_(HasFolder(libraryPath) ? platform::ModuleHandle::Load(libraryPath)
                                      : platform::ModuleHandle()) {
  auto getFuncList = library_.Function<PFN_SKF_GetFuncList>("SKF_GetFuncList");
  if (getFuncList != nullptr) getFuncList(&funcList_);
}

CFPDev::~CFPDev() {
  // The tool keeps its session for the whole run; closing here only matters when an
  // owner ends early, and leaves the key in a clean state.
  if (IsConnected()) Disconnect();
}

ULONG CFPDev::CheckSession() const {
  if (funcList_ == nullptr) return FPDEV_LOAD_DLL_FAIL;
  if (!IsConnected()) return FPDEV_NOT_CONNECTED;
  return SAR_OK;
}

ULONG CFPDev::ListKeys(std::vector<std::string>& keyNames) {
  keyNames.clear();
  if (funcList_ == nullptr) return FPDEV_LOAD_DLL_FAIL;
  if (funcList_->SKF_EnumDev == nullptr) return SAR_NOTSUPPORTYETERR;
  ULONG size = 0;
  ULONG rc = funcList_->SKF_EnumDev(1, nullptr, &size);
  if (rc != SAR_OK) return rc;
  if (size <= 2) return FPDEV_NO_DEVICE;
  if (size > kMaxNameListBytes) return SAR_INDATALENERR;

  std::vector<char> names;
  try {
    // Two spare zeros keep the list terminated whatever the library writes.
    names.assign(static_cast<size_t>(size) + 2, '\0');
  } catch (const std::bad_alloc&) {
    return FPDEV_OUT_OF_MEMORY;
  }
  ULONG filled = size;
  rc = funcList_->SKF_EnumDev(1, names.data(), &filled);
  if (rc != SAR_OK) return rc;
  for (const char* name = names.data(); *name != '\0'; name += std::strlen(name) + 1) {
    keyNames.emplace_back(name);
  }
  return keyNames.empty() ? FPDEV_NO_DEVICE : SAR_OK;
}

ULONG CFPDev::Connect() {
  std::vector<std::string> names;
  if (ULONG rc = ListKeys(names); rc != SAR_OK) return rc;
  return ConnectTo(names.front());
}

ULONG CFPDev::ConnectTo(const std::string& name) {
  if (funcList_ == nullptr) return FPDEV_LOAD_DLL_FAIL;
  if (IsConnected()) Disconnect();
  std::string keyName = name;

  ULONG rc = funcList_->SKF_ConnectDev != nullptr
                 ? funcList_->SKF_ConnectDev(keyName.data(), &device_)
                 : SAR_NOTSUPPORTYETERR;
  devName_ = platform::Utf8ToWide(keyName);
  hasDevName_ = true;
  if (rc != SAR_OK) {
    device_ = nullptr;
    return rc;
  }

  rc = funcList_->SKF_OpenApplication != nullptr
           ? funcList_->SKF_OpenApplication(device_, kDefaultName, &application_)
           : SAR_NOTSUPPORTYETERR;
  if (rc == SAR_OK) {
    rc = funcList_->SKF_OpenContainer != nullptr
             ? funcList_->SKF_OpenContainer(application_, kDefaultName, &container_)
             : SAR_NOTSUPPORTYETERR;
    if (rc != SAR_OK) container_ = nullptr;
  } else {
    application_ = nullptr;
  }
  if (rc != SAR_OK) {
    CloseHandles();
    return rc;
  }
  connected_ = 1;
  return SAR_OK;
}

void CFPDev::CloseHandles() {
  // Fixed order: container, application, device; their codes do not matter.
  if (container_ != nullptr && funcList_->SKF_CloseContainer != nullptr) {
    funcList_->SKF_CloseContainer(container_);
  }
  container_ = nullptr;
  if (application_ != nullptr && funcList_->SKF_CloseApplication != nullptr) {
    funcList_->SKF_CloseApplication(application_);
  }
  application_ = nullptr;
  if (device_ != nullptr && funcList_->SKF_DisConnectDev != nullptr) {
    funcList_->SKF_DisConnectDev(device_);
  }
  device_ = nullptr;
  connected_ = 0;
}

ULONG CFPDev::Disconnect() {
  if (ULONG rc = CheckSession(); rc != SAR_OK) return rc;
  CloseHandles();
  return SAR_OK;
}

ULONG CFPDev::GetPINInfo(bool& isDefault) {
  ULONG maxRetries = 0;
  ULONG remaining = 0;
  return GetPINInfo(isDefault, maxRetries, remaining);
}

ULONG CFPDev::GetPINInfo(bool& isDefault, ULONG& maxRetries, ULONG& remaining) {
  if (ULONG rc = CheckSession(); rc != SAR_OK) return rc;
  isDefault = false;
  maxRetries = 0;
  remaining = 0;
  if (funcList_->SKF_GetPINInfo == nullptr) return SAR_NOTSUPPORTYETERR;
  BOOL defaultPin = 0;
  const ULONG rc =
      funcList_->SKF_GetPINInfo(application_, SKF_USER_TYPE, &maxRetries, &remaining, &defaultPin);
  isDefault = defaultPin != 0;
  return rc;
}

ULONG CFPDev::VerifyPIN(std::wstring_view pin, ULONG& retryCount) {
  if (ULONG rc = CheckSession(); rc != SAR_OK) return rc;
  secrets::SecretString buffer;
  if (!PinForLibrary(pin, 32, buffer)) return SAR_PIN_LEN_RANGE;
  if (funcList_->SKF_VerifyPIN == nullptr) return SAR_NOTSUPPORTYETERR;
  retryCount = 0;
  return funcList_->SKF_VerifyPIN(application_, SKF_USER_TYPE, buffer.data(), &retryCount);
}

ULONG CFPDev::ChangePIN(std::wstring_view oldPin, std::wstring_view newPin, ULONG& retryCount) {
  if (ULONG rc = CheckSession(); rc != SAR_OK) return rc;
  secrets::SecretString oldBuffer;
  secrets::SecretString newBuffer;
  if (!PinForLibrary(oldPin, 20, oldBuffer) || !PinForLibrary(newPin, 20, newBuffer)) {
    return SAR_PIN_LEN_RANGE;
  }
  if (funcList_->SKF_ChangePIN == nullptr) return SAR_NOTSUPPORTYETERR;
  return funcList_->SKF_ChangePIN(application_, SKF_USER_TYPE, oldBuffer.data(), newBuffer.data(),
                                  &retryCount);
}

ULONG CFPDev::UnblockPIN(std::wstring_view adminPin, std::wstring_view newUserPin,
                         ULONG& retryCount) {
  if (ULONG rc = CheckSession(); rc != SAR_OK) return rc;
  secrets::SecretString adminBuffer;
  secrets::SecretString userBuffer;
  if (!PinForLibrary(adminPin, 20, adminBuffer) || !PinForLibrary(newUserPin, 20, userBuffer)) {
    return SAR_PIN_LEN_RANGE;
  }
  if (funcList_->SKF_UnblockPIN == nullptr) return SAR_NOTSUPPORTYETERR;
  return funcList_->SKF_UnblockPIN(application_, adminBuffer.data(), userBuffer.data(),
                                   &retryCount);
}

ULONG CFPDev::ExportPublicKey(ECCPUBLICKEYBLOB& blob) {
  if (ULONG rc = CheckSession(); rc != SAR_OK) return rc;
  if (funcList_->SKF_ExportPublicKey == nullptr) return SAR_NOTSUPPORTYETERR;
  ULONG length = sizeof(ECCPUBLICKEYBLOB);
  return funcList_->SKF_ExportPublicKey(container_, 1, reinterpret_cast<BYTE*>(&blob), &length);
}
