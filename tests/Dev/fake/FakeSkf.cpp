// A scripted device library, built as a shared object and loaded by the device
// session exactly as the real one is. Variants: FAKE_NO_VENDOR leaves out the vendor
// entry points; FAKE_NO_FUNCLIST leaves out SKF_GetFuncList.
#include <algorithm>
#include <cstring>
#include <string>

#include "FakeSkfScript.h"

namespace {

FakeSkfScript g_script;
SKF_FUNCLIST g_list;

void Log(std::string entry) {
  g_script.calls.push_back(std::move(entry));
}

std::string HandleText(HANDLE h) {
  if (h == kFakeDevice) return "dev";
  if (h == kFakeApplication) return "app";
  if (h == kFakeContainer) return "con";
  return h ? "other" : "null";
}

ULONG EnumDev(BOOL present, LPSTR names, ULONG* size) {
  Log("SKF_EnumDev " + std::to_string(present) + (names ? " buffer" : " null"));
  if (names == nullptr) {
    if (g_script.enumSizeRc == SAR_OK) *size = static_cast<ULONG>(g_script.enumNames.size());
    return g_script.enumSizeRc;
  }
  if (g_script.enumFillRc != SAR_OK) return g_script.enumFillRc;
  const size_t n = std::min<size_t>(*size, g_script.enumNames.size());
  std::memcpy(names, g_script.enumNames.data(), n);
  *size = static_cast<ULONG>(n);
  return SAR_OK;
}

ULONG ConnectDev(LPSTR name, DEVHANDLE* device) {
  Log(std::string("SKF_ConnectDev ") + name);
  if (g_script.connectRc != SAR_OK) return g_script.connectRc;
  *device = kFakeDevice;
  return SAR_OK;
}

ULONG DisConnectDev(DEVHANDLE device) {
  Log("SKF_DisConnectDev " + HandleText(device));
  return SAR_OK;
}

ULONG OpenApplication(DEVHANDLE device, LPSTR name, HAPPLICATION* app) {
  Log("SKF_OpenApplication " + HandleText(device) + " " + name);
  if (g_script.openApplicationRc != SAR_OK) return g_script.openApplicationRc;
  *app = kFakeApplication;
  return SAR_OK;
}

ULONG CloseApplication(HAPPLICATION app) {
  Log("SKF_CloseApplication " + HandleText(app));
  return SAR_OK;
}

ULONG OpenContainer(HAPPLICATION app, LPSTR name, HCONTAINER* container) {
  Log("SKF_OpenContainer " + HandleText(app) + " " + name);
  if (g_script.openContainerRc != SAR_OK) return g_script.openContainerRc;
  *container = kFakeContainer;
  return SAR_OK;
}

ULONG CloseContainer(HCONTAINER container) {
  Log("SKF_CloseContainer " + HandleText(container));
  return SAR_OK;
}

ULONG GetPINInfo(HAPPLICATION app, ULONG type, ULONG* maxRetry, ULONG* remain, BOOL* isDefault) {
  Log("SKF_GetPINInfo " + HandleText(app) + " " + std::to_string(type));
  *maxRetry = 10;
  *remain = 10;
  *isDefault = g_script.defaultPin;
  return g_script.getPinInfoRc;
}

ULONG VerifyPIN(HAPPLICATION app, ULONG type, LPSTR pin, ULONG* retry) {
  Log("SKF_VerifyPIN " + HandleText(app) + " " + std::to_string(type));
  g_script.lastPin = pin;
  *retry = g_script.retryCountOut;
  return g_script.verifyPinRc;
}

ULONG ChangePIN(HAPPLICATION app, ULONG type, LPSTR oldPin, LPSTR newPin, ULONG* retry) {
  Log("SKF_ChangePIN " + HandleText(app) + " " + std::to_string(type));
  g_script.lastOldPin = oldPin;
  g_script.lastNewPin = newPin;
  if (g_script.changePinRc != SAR_OK) *retry = g_script.retryCountOut;
  return g_script.changePinRc;
}

ULONG ExportPublicKey(HCONTAINER container, BOOL signFlag, BYTE* blob, ULONG* length) {
  Log("SKF_ExportPublicKey " + HandleText(container) + " " + std::to_string(signFlag));
  g_script.lastLength = *length;
  if (g_script.exportRc == SAR_OK) {
    auto* key = reinterpret_cast<ECCPUBLICKEYBLOB*>(blob);
    key->BitLen = 256;
  }
  return g_script.exportRc;
}

ULONG NotSupported() {
  return SAR_NOTSUPPORTYETERR;
}

void FillList() {
  std::memset(&g_list, 0, sizeof(g_list));
  g_list.version = 0x0100;
  g_list.SKF_EnumDev = EnumDev;
  g_list.SKF_ConnectDev = ConnectDev;
  g_list.SKF_DisConnectDev = DisConnectDev;
  g_list.SKF_OpenApplication = OpenApplication;
  g_list.SKF_CloseApplication = CloseApplication;
  g_list.SKF_OpenContainer = OpenContainer;
  g_list.SKF_CloseContainer = CloseContainer;
  g_list.SKF_GetPINInfo = GetPINInfo;
  g_list.SKF_VerifyPIN = VerifyPIN;
  g_list.SKF_ChangePIN = ChangePIN;
  g_list.SKF_ExportPublicKey = ExportPublicKey;
  g_list.SKF_CancelWaitForDevEvent = NotSupported;
}

struct Init {
  Init() { FillList(); }
} g_init;

}  // namespace

extern "C" SKF_EXPORT FakeSkfScript* FakeSkf_Script() {
  return &g_script;
}
extern "C" SKF_EXPORT SKF_FUNCLIST* FakeSkf_FunctionList() {
  return &g_list;
}
extern "C" SKF_EXPORT void FakeSkf_Reset() {
  g_script = FakeSkfScript{};
  FillList();
}

#ifndef FAKE_NO_FUNCLIST
extern "C" SKF_EXPORT ULONG SKF_GetFuncList(PSKF_FUNCLIST* list) {
  *list = &g_list;
  return SAR_OK;
}
#endif

#ifndef FAKE_NO_VENDOR
extern "C" SKF_EXPORT ULONG V_FP_GetInfo(DEVHANDLE device, FP_INFO* info) {
  Log("V_FP_GetInfo " + HandleText(device));
  if (g_script.getInfoRc != SAR_OK) return g_script.getInfoRc;
  info->uEnrollCount = g_script.enrollCount;
  info->uMaxCount = g_script.maxCount;
  const size_t n = std::min<size_t>(g_script.records.size(), FP_MAX_RECORDS);
  std::copy_n(g_script.records.begin(), n, info->pRecords);
  info->uCount = g_script.countOverride ? g_script.count : static_cast<ULONG>(n);
  return SAR_OK;
}

extern "C" SKF_EXPORT ULONG V_FP_SetAttr(DEVHANDLE device, ULONG id, ULONG attr) {
  Log("V_FP_SetAttr " + HandleText(device) + " " + std::to_string(id) + " " + std::to_string(attr));
  return g_script.setAttrRc;
}

extern "C" SKF_EXPORT ULONG V_FP_Register(HAPPLICATION app, FP_RECORD* record) {
  Log("V_FP_Register " + HandleText(app) + " " + std::to_string(record->uId) + " " +
      std::string(record->name) + " " + std::to_string(record->uAttr));
  if (g_script.registerRcs.empty()) return g_script.registerRc;
  const ULONG rc = g_script.registerRcs.front();
  g_script.registerRcs.pop_front();
  return rc;
}

extern "C" SKF_EXPORT ULONG V_FP_StopRegister(HAPPLICATION app, ULONG id) {
  Log("V_FP_StopRegister " + HandleText(app) + " " + std::to_string(id));
  return g_script.stopRc;
}

extern "C" SKF_EXPORT ULONG V_FP_GetStatus(HAPPLICATION app, ULONG* status) {
  Log("V_FP_GetStatus " + HandleText(app) + " " + std::to_string(*status));
  *status = g_script.statusOut;
  if (!g_script.statusOuts.empty()) {
    *status = g_script.statusOuts.front();
    g_script.statusOuts.pop_front();
  }
  return g_script.getStatusRc;
}

extern "C" SKF_EXPORT ULONG V_FP_Match(HAPPLICATION app, ULONG* value) {
  Log("V_FP_Match " + HandleText(app));
  *value = 0x55;
  return g_script.matchRc;
}

extern "C" SKF_EXPORT ULONG V_Mnemonic_GenECCKeyPair(HCONTAINER container, ULONG alg,
                                                     ECCPUBLICKEYBLOB* blob, BYTE* buffer,
                                                     ULONG* length) {
  Log("V_Mnemonic_GenECCKeyPair " + HandleText(container) + " " + std::to_string(blob->BitLen));
  g_script.lastAlgorithm = alg;
  g_script.lastLength = *length;
  if (g_script.generateRc != SAR_OK) return g_script.generateRc;
  const size_t n = std::min<size_t>(*length, g_script.mnemonicBytes.size());
  std::memcpy(buffer, g_script.mnemonicBytes.data(), n);
  *length = static_cast<ULONG>(n);
  return SAR_OK;
}

extern "C" SKF_EXPORT ULONG V_Mnemonic_RecoverECCKeyPair(HCONTAINER container, ULONG alg,
                                                         LPSTR mnemonic, ECCPUBLICKEYBLOB*) {
  Log("V_Mnemonic_RecoverECCKeyPair " + HandleText(container));
  g_script.lastAlgorithm = alg;
  g_script.lastMnemonic = mnemonic;
  return g_script.recoverRc;
}
#endif
