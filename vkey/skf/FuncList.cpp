// The function list: every slot of the standard, in its order, pointing at the
// exported function of the same name.
#include "vkey/skf/Exports.h"
#include "vkey/skf/Library.h"

namespace vkey::skf {

namespace {

SKF_FUNCLIST makeList() {
  SKF_FUNCLIST list{};
  list.version = 0x0100;  // interface version 1.0
  list.SKF_WaitForDevEvent = &::SKF_WaitForDevEvent;
  list.SKF_CancelWaitForDevEvent = &::SKF_CancelWaitForDevEvent;
  list.SKF_EnumDev = &::SKF_EnumDev;
  list.SKF_ConnectDev = &::SKF_ConnectDev;
  list.SKF_DisConnectDev = &::SKF_DisConnectDev;
  list.SKF_GetDevState = &::SKF_GetDevState;
  list.SKF_SetLabel = &::SKF_SetLabel;
  list.SKF_GetDevInfo = &::SKF_GetDevInfo;
  list.SKF_LockDev = &::SKF_LockDev;
  list.SKF_UnlockDev = &::SKF_UnlockDev;
  list.SKF_Transmit = &::SKF_Transmit;
  list.SKF_ChangeDevAuthKey = &::SKF_ChangeDevAuthKey;
  list.SKF_DevAuth = &::SKF_DevAuth;
  list.SKF_ChangePIN = &::SKF_ChangePIN;
  list.SKF_GetPINInfo = &::SKF_GetPINInfo;
  list.SKF_VerifyPIN = &::SKF_VerifyPIN;
  list.SKF_UnblockPIN = &::SKF_UnblockPIN;
  list.SKF_ClearSecureState = &::SKF_ClearSecureState;
  list.SKF_CreateApplication = &::SKF_CreateApplication;
  list.SKF_EnumApplication = &::SKF_EnumApplication;
  list.SKF_DeleteApplication = &::SKF_DeleteApplication;
  list.SKF_OpenApplication = &::SKF_OpenApplication;
  list.SKF_CloseApplication = &::SKF_CloseApplication;
  list.SKF_CreateFile = &::SKF_CreateFile;
  list.SKF_DeleteFile = &::SKF_DeleteFile;
  list.SKF_EnumFiles = &::SKF_EnumFiles;
  list.SKF_GetFileInfo = &::SKF_GetFileInfo;
  list.SKF_ReadFile = &::SKF_ReadFile;
  list.SKF_WriteFile = &::SKF_WriteFile;
  list.SKF_CreateContainer = &::SKF_CreateContainer;
  list.SKF_DeleteContainer = &::SKF_DeleteContainer;
  list.SKF_OpenContainer = &::SKF_OpenContainer;
  list.SKF_CloseContainer = &::SKF_CloseContainer;
  list.SKF_EnumContainer = &::SKF_EnumContainer;
  list.SKF_GetContainerType = &::SKF_GetContainerType;
  list.SKF_ImportCertificate = &::SKF_ImportCertificate;
  list.SKF_ExportCertificate = &::SKF_ExportCertificate;
  list.SKF_GenRandom = &::SKF_GenRandom;
  list.SKF_GenExtRSAKey = &::SKF_GenExtRSAKey;
  list.SKF_GenRSAKeyPair = &::SKF_GenRSAKeyPair;
  list.SKF_ImportRSAKeyPair = &::SKF_ImportRSAKeyPair;
  list.SKF_RSASignData = &::SKF_RSASignData;
  list.SKF_RSAVerify = &::SKF_RSAVerify;
  list.SKF_RSAExportSessionKey = &::SKF_RSAExportSessionKey;
  list.SKF_ExtRSAPubKeyOperation = &::SKF_ExtRSAPubKeyOperation;
  list.SKF_ExtRSAPriKeyOperation = &::SKF_ExtRSAPriKeyOperation;
  list.SKF_GenECCKeyPair = &::SKF_GenECCKeyPair;
  list.SKF_ImportECCKeyPair = &::SKF_ImportECCKeyPair;
  list.SKF_ECCSignData = &::SKF_ECCSignData;
  list.SKF_ECCVerify = &::SKF_ECCVerify;
  list.SKF_ECCExportSessionKey = &::SKF_ECCExportSessionKey;
  list.SKF_ExtECCEncrypt = &::SKF_ExtECCEncrypt;
  list.SKF_ExtECCDecrypt = &::SKF_ExtECCDecrypt;
  list.SKF_ExtECCSign = &::SKF_ExtECCSign;
  list.SKF_ExtECCVerify = &::SKF_ExtECCVerify;
  list.SKF_GenerateAgreementDataWithECC = &::SKF_GenerateAgreementDataWithECC;
  list.SKF_GenerateAgreementDataAndKeyWithECC = &::SKF_GenerateAgreementDataAndKeyWithECC;
  list.SKF_GenerateKeyWithECC = &::SKF_GenerateKeyWithECC;
  list.SKF_ExportPublicKey = &::SKF_ExportPublicKey;
  list.SKF_ImportSessionKey = &::SKF_ImportSessionKey;
  list.SKF_SetSymmKey = &::SKF_SetSymmKey;
  list.SKF_EncryptInit = &::SKF_EncryptInit;
  list.SKF_Encrypt = &::SKF_Encrypt;
  list.SKF_EncryptUpdate = &::SKF_EncryptUpdate;
  list.SKF_EncryptFinal = &::SKF_EncryptFinal;
  list.SKF_DecryptInit = &::SKF_DecryptInit;
  list.SKF_Decrypt = &::SKF_Decrypt;
  list.SKF_DecryptUpdate = &::SKF_DecryptUpdate;
  list.SKF_DecryptFinal = &::SKF_DecryptFinal;
  list.SKF_DigestInit = &::SKF_DigestInit;
  list.SKF_Digest = &::SKF_Digest;
  list.SKF_DigestUpdate = &::SKF_DigestUpdate;
  list.SKF_DigestFinal = &::SKF_DigestFinal;
  list.SKF_MacInit = &::SKF_MacInit;
  list.SKF_Mac = &::SKF_Mac;
  list.SKF_MacUpdate = &::SKF_MacUpdate;
  list.SKF_MacFinal = &::SKF_MacFinal;
  list.SKF_CloseHandle = &::SKF_CloseHandle;
  return list;
}

}  // namespace

}  // namespace vkey::skf

extern "C" SKF_EXPORT ULONG SKF_GetFuncList(PSKF_FUNCLIST* ppFuncList) {
  return vkey::skf::guarded([&]() -> ULONG {
    static SKF_FUNCLIST list = vkey::skf::makeList();
    if (ppFuncList == nullptr) return SAR_INVALIDPARAMERR;
    *ppFuncList = &list;
    return SAR_OK;
  });
}
