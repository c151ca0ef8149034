// The function list: every slot of the standard filled, in its order. The
// entries the tool uses are served; each of the others answers that it is not
// supported.
#include "vkey/skf/Library.h"

namespace vkey::skf {

namespace {

template <typename Fn>
struct Unsupported;

template <typename... Args>
struct Unsupported<ULONG (*)(Args...)> {
  static ULONG call(Args...) { return SAR_NOTSUPPORTYETERR; }
};

SKF_FUNCLIST makeList() {
  SKF_FUNCLIST list{};
  list.version = 0x0100;  // interface version 1.0
  list.SKF_WaitForDevEvent = &Unsupported<decltype(list.SKF_WaitForDevEvent)>::call;
  list.SKF_CancelWaitForDevEvent = &Unsupported<decltype(list.SKF_CancelWaitForDevEvent)>::call;
  list.SKF_EnumDev = &entries::EnumDev;
  list.SKF_ConnectDev = &entries::ConnectDev;
  list.SKF_DisConnectDev = &entries::DisConnectDev;
  list.SKF_GetDevState = &entries::GetDevState;
  list.SKF_SetLabel = &Unsupported<decltype(list.SKF_SetLabel)>::call;
  list.SKF_GetDevInfo = &Unsupported<decltype(list.SKF_GetDevInfo)>::call;
  list.SKF_LockDev = &Unsupported<decltype(list.SKF_LockDev)>::call;
  list.SKF_UnlockDev = &Unsupported<decltype(list.SKF_UnlockDev)>::call;
  list.SKF_Transmit = &Unsupported<decltype(list.SKF_Transmit)>::call;
  list.SKF_ChangeDevAuthKey = &Unsupported<decltype(list.SKF_ChangeDevAuthKey)>::call;
  list.SKF_DevAuth = &Unsupported<decltype(list.SKF_DevAuth)>::call;
  list.SKF_ChangePIN = &entries::ChangePIN;
  list.SKF_GetPINInfo = &entries::GetPINInfo;
  list.SKF_VerifyPIN = &entries::VerifyPIN;
  list.SKF_UnblockPIN = &Unsupported<decltype(list.SKF_UnblockPIN)>::call;
  list.SKF_ClearSecureState = &Unsupported<decltype(list.SKF_ClearSecureState)>::call;
  list.SKF_CreateApplication = &Unsupported<decltype(list.SKF_CreateApplication)>::call;
  list.SKF_EnumApplication = &entries::EnumApplication;
  list.SKF_DeleteApplication = &Unsupported<decltype(list.SKF_DeleteApplication)>::call;
  list.SKF_OpenApplication = &entries::OpenApplication;
  list.SKF_CloseApplication = &entries::CloseApplication;
  list.SKF_CreateFile = &Unsupported<decltype(list.SKF_CreateFile)>::call;
  list.SKF_DeleteFile = &Unsupported<decltype(list.SKF_DeleteFile)>::call;
  list.SKF_EnumFiles = &Unsupported<decltype(list.SKF_EnumFiles)>::call;
  list.SKF_GetFileInfo = &Unsupported<decltype(list.SKF_GetFileInfo)>::call;
  list.SKF_ReadFile = &Unsupported<decltype(list.SKF_ReadFile)>::call;
  list.SKF_WriteFile = &Unsupported<decltype(list.SKF_WriteFile)>::call;
  list.SKF_CreateContainer = &Unsupported<decltype(list.SKF_CreateContainer)>::call;
  list.SKF_DeleteContainer = &Unsupported<decltype(list.SKF_DeleteContainer)>::call;
  list.SKF_OpenContainer = &entries::OpenContainer;
  list.SKF_CloseContainer = &entries::CloseContainer;
  list.SKF_EnumContainer = &entries::EnumContainer;
  list.SKF_GetContainerType = &Unsupported<decltype(list.SKF_GetContainerType)>::call;
  list.SKF_ImportCertificate = &Unsupported<decltype(list.SKF_ImportCertificate)>::call;
  list.SKF_ExportCertificate = &Unsupported<decltype(list.SKF_ExportCertificate)>::call;
  list.SKF_GenRandom = &Unsupported<decltype(list.SKF_GenRandom)>::call;
  list.SKF_GenExtRSAKey = &Unsupported<decltype(list.SKF_GenExtRSAKey)>::call;
  list.SKF_GenRSAKeyPair = &Unsupported<decltype(list.SKF_GenRSAKeyPair)>::call;
  list.SKF_ImportRSAKeyPair = &Unsupported<decltype(list.SKF_ImportRSAKeyPair)>::call;
  list.SKF_RSASignData = &Unsupported<decltype(list.SKF_RSASignData)>::call;
  list.SKF_RSAVerify = &Unsupported<decltype(list.SKF_RSAVerify)>::call;
  list.SKF_RSAExportSessionKey = &Unsupported<decltype(list.SKF_RSAExportSessionKey)>::call;
  list.SKF_ExtRSAPubKeyOperation = &Unsupported<decltype(list.SKF_ExtRSAPubKeyOperation)>::call;
  list.SKF_ExtRSAPriKeyOperation = &Unsupported<decltype(list.SKF_ExtRSAPriKeyOperation)>::call;
  list.SKF_GenECCKeyPair = &Unsupported<decltype(list.SKF_GenECCKeyPair)>::call;
  list.SKF_ImportECCKeyPair = &Unsupported<decltype(list.SKF_ImportECCKeyPair)>::call;
  list.SKF_ECCSignData = &Unsupported<decltype(list.SKF_ECCSignData)>::call;
  list.SKF_ECCVerify = &Unsupported<decltype(list.SKF_ECCVerify)>::call;
  list.SKF_ECCExportSessionKey = &Unsupported<decltype(list.SKF_ECCExportSessionKey)>::call;
  list.SKF_ExtECCEncrypt = &Unsupported<decltype(list.SKF_ExtECCEncrypt)>::call;
  list.SKF_ExtECCDecrypt = &Unsupported<decltype(list.SKF_ExtECCDecrypt)>::call;
  list.SKF_ExtECCSign = &Unsupported<decltype(list.SKF_ExtECCSign)>::call;
  list.SKF_ExtECCVerify = &Unsupported<decltype(list.SKF_ExtECCVerify)>::call;
  list.SKF_GenerateAgreementDataWithECC =
      &Unsupported<decltype(list.SKF_GenerateAgreementDataWithECC)>::call;
  list.SKF_GenerateAgreementDataAndKeyWithECC =
      &Unsupported<decltype(list.SKF_GenerateAgreementDataAndKeyWithECC)>::call;
  list.SKF_GenerateKeyWithECC = &Unsupported<decltype(list.SKF_GenerateKeyWithECC)>::call;
  list.SKF_ExportPublicKey = &entries::ExportPublicKey;
  list.SKF_ImportSessionKey = &Unsupported<decltype(list.SKF_ImportSessionKey)>::call;
  list.SKF_SetSymmKey = &Unsupported<decltype(list.SKF_SetSymmKey)>::call;
  list.SKF_EncryptInit = &Unsupported<decltype(list.SKF_EncryptInit)>::call;
  list.SKF_Encrypt = &Unsupported<decltype(list.SKF_Encrypt)>::call;
  list.SKF_EncryptUpdate = &Unsupported<decltype(list.SKF_EncryptUpdate)>::call;
  list.SKF_EncryptFinal = &Unsupported<decltype(list.SKF_EncryptFinal)>::call;
  list.SKF_DecryptInit = &Unsupported<decltype(list.SKF_DecryptInit)>::call;
  list.SKF_Decrypt = &Unsupported<decltype(list.SKF_Decrypt)>::call;
  list.SKF_DecryptUpdate = &Unsupported<decltype(list.SKF_DecryptUpdate)>::call;
  list.SKF_DecryptFinal = &Unsupported<decltype(list.SKF_DecryptFinal)>::call;
  list.SKF_DigestInit = &Unsupported<decltype(list.SKF_DigestInit)>::call;
  list.SKF_Digest = &Unsupported<decltype(list.SKF_Digest)>::call;
  list.SKF_DigestUpdate = &Unsupported<decltype(list.SKF_DigestUpdate)>::call;
  list.SKF_DigestFinal = &Unsupported<decltype(list.SKF_DigestFinal)>::call;
  list.SKF_MacInit = &Unsupported<decltype(list.SKF_MacInit)>::call;
  list.SKF_Mac = &Unsupported<decltype(list.SKF_Mac)>::call;
  list.SKF_MacUpdate = &Unsupported<decltype(list.SKF_MacUpdate)>::call;
  list.SKF_MacFinal = &Unsupported<decltype(list.SKF_MacFinal)>::call;
  list.SKF_CloseHandle = &Unsupported<decltype(list.SKF_CloseHandle)>::call;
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
