// The served functions under their standard names: each forwards to its entry.
#include "vkey/skf/Exports.h"

#include "vkey/skf/Library.h"
#include "vkey/skf/TokenEntries.h"

namespace entries = vkey::skf::entries;

ULONG SKF_WaitForDevEvent(LPSTR szDevName, ULONG* pulDevNameLen, ULONG* pulEvent) {
  return entries::WaitForDevEvent(szDevName, pulDevNameLen, pulEvent);
}

ULONG SKF_CancelWaitForDevEvent() {
  return entries::CancelWaitForDevEvent();
}

ULONG SKF_EnumDev(BOOL bPresent, LPSTR szNameList, ULONG* pulSize) {
  return entries::EnumDev(bPresent, szNameList, pulSize);
}

ULONG SKF_ConnectDev(LPSTR szName, DEVHANDLE* phDev) {
  return entries::ConnectDev(szName, phDev);
}

ULONG SKF_DisConnectDev(DEVHANDLE hDev) {
  return entries::DisConnectDev(hDev);
}

ULONG SKF_GetDevState(LPSTR szDevName, ULONG* pulDevState) {
  return entries::GetDevState(szDevName, pulDevState);
}

ULONG SKF_SetLabel(DEVHANDLE hDev, LPSTR szLabel) {
  return entries::SetLabel(hDev, szLabel);
}

ULONG SKF_GetDevInfo(DEVHANDLE hDev, DEVINFO* pDevInfo) {
  return entries::GetDevInfo(hDev, pDevInfo);
}

ULONG SKF_LockDev(DEVHANDLE hDev, ULONG ulTimeOut) {
  return entries::LockDev(hDev, ulTimeOut);
}

ULONG SKF_UnlockDev(DEVHANDLE hDev) {
  return entries::UnlockDev(hDev);
}

ULONG SKF_ChangeDevAuthKey(DEVHANDLE hDev, BYTE* pbKeyValue, ULONG ulKeyLen) {
  return entries::ChangeDevAuthKey(hDev, pbKeyValue, ulKeyLen);
}

ULONG SKF_DevAuth(DEVHANDLE hDev, BYTE* pbAuthData, ULONG ulLen) {
  return entries::DevAuth(hDev, pbAuthData, ulLen);
}

ULONG SKF_ChangePIN(HAPPLICATION hApplication, ULONG ulPINType, LPSTR szOldPin, LPSTR szNewPin,
                    ULONG* pulRetryCount) {
  return entries::ChangePIN(hApplication, ulPINType, szOldPin, szNewPin, pulRetryCount);
}

ULONG SKF_GetPINInfo(HAPPLICATION hApplication, ULONG ulPINType, ULONG* pulMaxRetryCount,
                     ULONG* pulRemainRetryCount, BOOL* pbDefaultPin) {
  return entries::GetPINInfo(hApplication, ulPINType, pulMaxRetryCount, pulRemainRetryCount,
                             pbDefaultPin);
}

ULONG SKF_VerifyPIN(HAPPLICATION hApplication, ULONG ulPINType, LPSTR szPIN, ULONG* pulRetryCount) {
  return entries::VerifyPIN(hApplication, ulPINType, szPIN, pulRetryCount);
}

ULONG SKF_UnblockPIN(HAPPLICATION hApplication, LPSTR szAdminPIN, LPSTR szNewUserPIN,
                     ULONG* pulRetryCount) {
  return entries::UnblockPIN(hApplication, szAdminPIN, szNewUserPIN, pulRetryCount);
}

ULONG SKF_ClearSecureState(HAPPLICATION hApplication) {
  return entries::ClearSecureState(hApplication);
}

ULONG SKF_EnumApplication(DEVHANDLE hDev, LPSTR szAppName, ULONG* pulSize) {
  return entries::EnumApplication(hDev, szAppName, pulSize);
}

ULONG SKF_OpenApplication(DEVHANDLE hDev, LPSTR szAppName, HAPPLICATION* phApplication) {
  return entries::OpenApplication(hDev, szAppName, phApplication);
}

ULONG SKF_CloseApplication(HAPPLICATION hApplication) {
  return entries::CloseApplication(hApplication);
}

ULONG SKF_OpenContainer(HAPPLICATION hApplication, LPSTR szContainerName, HCONTAINER* phContainer) {
  return entries::OpenContainer(hApplication, szContainerName, phContainer);
}

ULONG SKF_CloseContainer(HCONTAINER hContainer) {
  return entries::CloseContainer(hContainer);
}

ULONG SKF_EnumContainer(HAPPLICATION hApplication, LPSTR szContainerName, ULONG* pulSize) {
  return entries::EnumContainer(hApplication, szContainerName, pulSize);
}

ULONG SKF_GetContainerType(HCONTAINER hContainer, ULONG* pulContainerType) {
  return entries::GetContainerType(hContainer, pulContainerType);
}

ULONG SKF_GenRandom(DEVHANDLE hDev, BYTE* pbRandom, ULONG ulRandomLen) {
  return entries::GenRandom(hDev, pbRandom, ulRandomLen);
}

ULONG SKF_ECCSignData(HCONTAINER hContainer, BYTE* pbData, ULONG ulDataLen,
                      ECCSIGNATUREBLOB* pSignature) {
  return entries::ECCSignData(hContainer, pbData, ulDataLen, pSignature);
}

ULONG SKF_ECCVerify(DEVHANDLE hDev, ECCPUBLICKEYBLOB* pECCPubKeyBlob, BYTE* pbData, ULONG ulDataLen,
                    ECCSIGNATUREBLOB* pSignature) {
  return entries::ECCVerify(hDev, pECCPubKeyBlob, pbData, ulDataLen, pSignature);
}

ULONG SKF_ExtECCEncrypt(DEVHANDLE hDev, ECCPUBLICKEYBLOB* pECCPubKeyBlob, BYTE* pbPlainText,
                        ULONG ulPlainTextLen, ECCCIPHERBLOB* pCipherText) {
  return entries::ExtECCEncrypt(hDev, pECCPubKeyBlob, pbPlainText, ulPlainTextLen, pCipherText);
}

ULONG SKF_ExtECCVerify(DEVHANDLE hDev, ECCPUBLICKEYBLOB* pECCPubKeyBlob, BYTE* pbData,
                       ULONG ulDataLen, ECCSIGNATUREBLOB* pSignature) {
  return entries::ECCVerify(hDev, pECCPubKeyBlob, pbData, ulDataLen, pSignature);
}

ULONG SKF_ExportPublicKey(HCONTAINER hContainer, BOOL bSignFlag, BYTE* pbBlob, ULONG* pulBlobLen) {
  return entries::ExportPublicKey(hContainer, bSignFlag, pbBlob, pulBlobLen);
}

ULONG SKF_ImportSessionKey(HCONTAINER hContainer, ULONG ulAlgId, BYTE* pbWrapedData,
                           ULONG ulWrapedLen, HANDLE* phKey) {
  return entries::ImportSessionKey(hContainer, ulAlgId, pbWrapedData, ulWrapedLen, phKey);
}

ULONG SKF_SetSymmKey(DEVHANDLE hDev, BYTE* pbKey, ULONG ulAlgID, HANDLE* phKey) {
  return entries::SetSymmKey(hDev, pbKey, ulAlgID, phKey);
}

ULONG SKF_EncryptInit(HANDLE hKey, BLOCKCIPHERPARAM EncryptParam) {
  return entries::EncryptInit(hKey, EncryptParam);
}

ULONG SKF_Encrypt(HANDLE hKey, BYTE* pbData, ULONG ulDataLen, BYTE* pbEncryptedData,
                  ULONG* pulEncryptedLen) {
  return entries::Encrypt(hKey, pbData, ulDataLen, pbEncryptedData, pulEncryptedLen);
}

ULONG SKF_EncryptUpdate(HANDLE hKey, BYTE* pbData, ULONG ulDataLen, BYTE* pbEncryptedData,
                        ULONG* pulEncryptedLen) {
  return entries::EncryptUpdate(hKey, pbData, ulDataLen, pbEncryptedData, pulEncryptedLen);
}

ULONG SKF_EncryptFinal(HANDLE hKey, BYTE* pbEncryptedData, ULONG* pulEncryptedDataLen) {
  return entries::EncryptFinal(hKey, pbEncryptedData, pulEncryptedDataLen);
}

ULONG SKF_DecryptInit(HANDLE hKey, BLOCKCIPHERPARAM DecryptParam) {
  return entries::DecryptInit(hKey, DecryptParam);
}

ULONG SKF_Decrypt(HANDLE hKey, BYTE* pbEncryptedData, ULONG ulEncryptedLen, BYTE* pbData,
                  ULONG* pulDataLen) {
  return entries::Decrypt(hKey, pbEncryptedData, ulEncryptedLen, pbData, pulDataLen);
}

ULONG SKF_DecryptUpdate(HANDLE hKey, BYTE* pbEncryptedData, ULONG ulEncryptedLen, BYTE* pbData,
                        ULONG* pulDataLen) {
  return entries::DecryptUpdate(hKey, pbEncryptedData, ulEncryptedLen, pbData, pulDataLen);
}

ULONG SKF_DecryptFinal(HANDLE hKey, BYTE* pbDecryptedData, ULONG* pulDecryptedDataLen) {
  return entries::DecryptFinal(hKey, pbDecryptedData, pulDecryptedDataLen);
}

ULONG SKF_DigestInit(DEVHANDLE hDev, ULONG ulAlgID, ECCPUBLICKEYBLOB* pPubKey, BYTE* pucID,
                     ULONG ulIDLen, HANDLE* phHash) {
  return entries::DigestInit(hDev, ulAlgID, pPubKey, pucID, ulIDLen, phHash);
}

ULONG SKF_Digest(HANDLE hHash, BYTE* pbData, ULONG ulDataLen, BYTE* pbHashData, ULONG* pulHashLen) {
  return entries::Digest(hHash, pbData, ulDataLen, pbHashData, pulHashLen);
}

ULONG SKF_DigestUpdate(HANDLE hHash, BYTE* pbData, ULONG ulDataLen) {
  return entries::DigestUpdate(hHash, pbData, ulDataLen);
}

ULONG SKF_DigestFinal(HANDLE hHash, BYTE* pHashData, ULONG* pulHashLen) {
  return entries::DigestFinal(hHash, pHashData, pulHashLen);
}

ULONG SKF_CloseHandle(HANDLE hHandle) {
  return entries::CloseHandle(hHandle);
}
