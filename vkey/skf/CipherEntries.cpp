// Session keys: set by the caller or unwrapped by the key pair, SM4 encryption and
// decryption in steps, and closing a key or hash handle.
#include <string.h>

#include <cstring>

#include "common/Secrets/Wipe.h"
#include "vkey/skf/Library.h"
#include "vkey/skf/TokenEntries.h"

namespace vkey::skf {

namespace {

using proto::TokenStep;

ULONG cipherInit(HANDLE hKey, const BLOCKCIPHERPARAM& param, bool decrypt) {
  const auto key = handles().find(hKey, HandleKind::Key);
  if (!key) return SAR_INVALIDHANDLEERR;
  if (param.IVLen > MAX_IV_LEN) return SAR_INVALIDPARAMERR;
  return keyResult(
      token().cipherInit(key->remote, decrypt, {param.IV, param.IVLen}, param.PaddingType));
}

// One step with the standard's length rules: a null output asks for the length; a
// buffer too small answers SAR_BUFFER_TOO_SMALL with the length. Neither moves the
// operation on, so the caller can ask again.
ULONG cipherStep(HANDLE hKey, bool decrypt, TokenStep step, const BYTE* in, ULONG inLen, BYTE* out,
                 ULONG* outLen) {
  const auto key = handles().find(hKey, HandleKind::Key);
  if (!key) return SAR_INVALIDHANDLEERR;
  if (outLen == nullptr || (in == nullptr && inLen != 0)) return SAR_INVALIDPARAMERR;
  if (inLen > proto::kMaxTokenData) return SAR_INDATALENERR;
  const bool sizeOnly = out == nullptr;
  uint32_t produced = 0;
  std::vector<uint8_t> bytes;
  const uint32_t code = token().cipher(key->remote, decrypt, step, {in, in ? inLen : 0}, *outLen,
                                       sizeOnly, produced, bytes);
  if (code == SAR_OK && !sizeOnly) {
    if (bytes.size() != produced || produced > *outLen) return SAR_FAIL;
    if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
  }
  secrets::Wipe(bytes.data(), bytes.size());
  if (code == SAR_OK || code == SAR_BUFFER_TOO_SMALL) *outLen = produced;
  return keyResult(code);
}

}  // namespace

namespace entries {

ULONG SetSymmKey(DEVHANDLE hDev, BYTE* pbKey, ULONG ulAlgID, HANDLE* phKey) {
  return guarded([&]() -> ULONG {
    if (phKey == nullptr) return SAR_INVALIDPARAMERR;
    *phKey = nullptr;
    const auto device = handles().find(hDev, HandleKind::Device);
    if (!device) return SAR_INVALIDHANDLEERR;
    if (pbKey == nullptr) return SAR_INVALIDPARAMERR;
    if (ulAlgID != SGD_SM4_ECB && ulAlgID != SGD_SM4_CBC) return SAR_NOTSUPPORTYETERR;
    uint64_t key = 0;
    const uint32_t code =
        token().setSymmKey(device->serial, ulAlgID, {pbKey, proto::kSymmKeySize}, key);
    if (code != SAR_OK) return keyResult(code);
    *phKey = handles().add(HandleKind::Key, device->serial, hDev, key);
    return SAR_OK;
  });
}

ULONG EncryptInit(HANDLE hKey, const BLOCKCIPHERPARAM& encryptParam) {
  return guarded([&]() -> ULONG { return cipherInit(hKey, encryptParam, false); });
}

ULONG Encrypt(HANDLE hKey, BYTE* pbData, ULONG ulDataLen, BYTE* pbEncryptedData,
              ULONG* pulEncryptedLen) {
  return guarded([&]() -> ULONG {
    return cipherStep(hKey, false, TokenStep::Once, pbData, ulDataLen, pbEncryptedData,
                      pulEncryptedLen);
  });
}

ULONG EncryptUpdate(HANDLE hKey, BYTE* pbData, ULONG ulDataLen, BYTE* pbEncryptedData,
                    ULONG* pulEncryptedLen) {
  return guarded([&]() -> ULONG {
    return cipherStep(hKey, false, TokenStep::Update, pbData, ulDataLen, pbEncryptedData,
                      pulEncryptedLen);
  });
}

ULONG EncryptFinal(HANDLE hKey, BYTE* pbEncryptedData, ULONG* pulEncryptedDataLen) {
  return guarded([&]() -> ULONG {
    return cipherStep(hKey, false, TokenStep::Final, nullptr, 0, pbEncryptedData,
                      pulEncryptedDataLen);
  });
}

ULONG DecryptInit(HANDLE hKey, const BLOCKCIPHERPARAM& decryptParam) {
  return guarded([&]() -> ULONG { return cipherInit(hKey, decryptParam, true); });
}

ULONG Decrypt(HANDLE hKey, BYTE* pbEncryptedData, ULONG ulEncryptedLen, BYTE* pbData,
              ULONG* pulDataLen) {
  return guarded([&]() -> ULONG {
    return cipherStep(hKey, true, TokenStep::Once, pbEncryptedData, ulEncryptedLen, pbData,
                      pulDataLen);
  });
}

ULONG DecryptUpdate(HANDLE hKey, BYTE* pbEncryptedData, ULONG ulEncryptedLen, BYTE* pbData,
                    ULONG* pulDataLen) {
  return guarded([&]() -> ULONG {
    return cipherStep(hKey, true, TokenStep::Update, pbEncryptedData, ulEncryptedLen, pbData,
                      pulDataLen);
  });
}

ULONG DecryptFinal(HANDLE hKey, BYTE* pbDecryptedData, ULONG* pulDecryptedDataLen) {
  return guarded([&]() -> ULONG {
    return cipherStep(hKey, true, TokenStep::Final, nullptr, 0, pbDecryptedData,
                      pulDecryptedDataLen);
  });
}

ULONG CloseHandle(HANDLE hHandle) {
  return guarded([&]() -> ULONG {
    const auto kind = handles().kindOf(hHandle);
    if (kind != HandleKind::Key && kind != HandleKind::Hash) {
      // A key or hash that its container's, application's or device's close ended.
      const bool ended = handles().takeEnded(hHandle, HandleKind::Key) ||
                         handles().takeEnded(hHandle, HandleKind::Hash);
      return ended ? SAR_OK : SAR_INVALIDHANDLEERR;
    }
    return closeHandle(hHandle, *kind);
  });
}

}  // namespace entries

}  // namespace vkey::skf
