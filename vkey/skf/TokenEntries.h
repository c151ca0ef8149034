// The standard's entries beyond the tool's own (LoginEntries.cpp, CipherEntries.cpp,
// DigestEntries.cpp, EccEntries.cpp, DeviceTokenEntries.cpp, DeviceEvents.cpp).
#pragma once

#include "common/SkfAbi/SkfApi.h"

namespace vkey::skf::entries {
ULONG WaitForDevEvent(LPSTR szDevName, ULONG* pulDevNameLen, ULONG* pulEvent);
ULONG CancelWaitForDevEvent();
ULONG SetLabel(DEVHANDLE hDev, LPSTR szLabel);
ULONG GetDevInfo(DEVHANDLE hDev, DEVINFO* pDevInfo);
ULONG LockDev(DEVHANDLE hDev, ULONG ulTimeOut);
ULONG UnlockDev(DEVHANDLE hDev);
ULONG ChangeDevAuthKey(DEVHANDLE hDev, BYTE* pbKeyValue, ULONG ulKeyLen);
ULONG DevAuth(DEVHANDLE hDev, BYTE* pbAuthData, ULONG ulLen);
ULONG ClearSecureState(HAPPLICATION hApplication);
ULONG GetContainerType(HCONTAINER hContainer, ULONG* pulContainerType);
ULONG GenRandom(DEVHANDLE hDev, BYTE* pbRandom, ULONG ulRandomLen);
ULONG ECCSignData(HCONTAINER hContainer, BYTE* pbData, ULONG ulDataLen,
                  ECCSIGNATUREBLOB* pSignature);
ULONG ECCVerify(DEVHANDLE hDev, ECCPUBLICKEYBLOB* pECCPubKeyBlob, BYTE* pbData, ULONG ulDataLen,
                ECCSIGNATUREBLOB* pSignature);
ULONG ExtECCEncrypt(DEVHANDLE hDev, ECCPUBLICKEYBLOB* pECCPubKeyBlob, BYTE* pbPlainText,
                    ULONG ulPlainTextLen, ECCCIPHERBLOB* pCipherText);
ULONG ImportSessionKey(HCONTAINER hContainer, ULONG ulAlgId, BYTE* pbWrapedData, ULONG ulWrapedLen,
                       HANDLE* phKey);
ULONG SetSymmKey(DEVHANDLE hDev, BYTE* pbKey, ULONG ulAlgID, HANDLE* phKey);
ULONG EncryptInit(HANDLE hKey, const BLOCKCIPHERPARAM& encryptParam);
ULONG Encrypt(HANDLE hKey, BYTE* pbData, ULONG ulDataLen, BYTE* pbEncryptedData,
              ULONG* pulEncryptedLen);
ULONG EncryptUpdate(HANDLE hKey, BYTE* pbData, ULONG ulDataLen, BYTE* pbEncryptedData,
                    ULONG* pulEncryptedLen);
ULONG EncryptFinal(HANDLE hKey, BYTE* pbEncryptedData, ULONG* pulEncryptedDataLen);
ULONG DecryptInit(HANDLE hKey, const BLOCKCIPHERPARAM& decryptParam);
ULONG Decrypt(HANDLE hKey, BYTE* pbEncryptedData, ULONG ulEncryptedLen, BYTE* pbData,
              ULONG* pulDataLen);
ULONG DecryptUpdate(HANDLE hKey, BYTE* pbEncryptedData, ULONG ulEncryptedLen, BYTE* pbData,
                    ULONG* pulDataLen);
ULONG DecryptFinal(HANDLE hKey, BYTE* pbDecryptedData, ULONG* pulDecryptedDataLen);
ULONG DigestInit(DEVHANDLE hDev, ULONG ulAlgID, ECCPUBLICKEYBLOB* pPubKey, BYTE* pucID,
                 ULONG ulIDLen, HANDLE* phHash);
ULONG Digest(HANDLE hHash, BYTE* pbData, ULONG ulDataLen, BYTE* pbHashData, ULONG* pulHashLen);
ULONG DigestUpdate(HANDLE hHash, BYTE* pbData, ULONG ulDataLen);
ULONG DigestFinal(HANDLE hHash, BYTE* pHashData, ULONG* pulHashLen);
ULONG CloseHandle(HANDLE hHandle);
}  // namespace vkey::skf::entries
