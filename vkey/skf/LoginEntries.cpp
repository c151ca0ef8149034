// The user state of an application and the operations that need it: signing with
// the container's key pair and unwrapping session keys with it.
#include <cstring>

#include "vkey/skf/Library.h"
#include "vkey/skf/TokenEntries.h"

namespace vkey::skf::entries {

ULONG ClearSecureState(HAPPLICATION hApplication) {
  return guarded([&]() -> ULONG {
    if (!handles().find(hApplication, HandleKind::Application)) return SAR_INVALIDHANDLEERR;
    replaceLogin(hApplication, 0);
    return SAR_OK;
  });
}

ULONG GetContainerType(HCONTAINER hContainer, ULONG* pulContainerType) {
  return guarded([&]() -> ULONG {
    const auto container = handles().find(hContainer, HandleKind::Container);
    if (!container) return SAR_INVALIDHANDLEERR;
    if (pulContainerType == nullptr) return SAR_INVALIDPARAMERR;
    uint32_t type = 0;
    const uint32_t code = token().containerType(container->serial, type);
    if (code == SAR_OK) *pulContainerType = type;
    return keyResult(code);
  });
}

ULONG ECCSignData(HCONTAINER hContainer, BYTE* pbData, ULONG ulDataLen,
                  ECCSIGNATUREBLOB* pSignature) {
  return guarded([&]() -> ULONG {
    const auto container = containerLogin(hContainer);
    if (!container) return SAR_INVALIDHANDLEERR;
    if (pbData == nullptr || pSignature == nullptr) return SAR_INVALIDPARAMERR;
    if (container->login == 0) return SAR_USER_NOT_LOGGED_IN;
    // The data is the 32-byte SM3 digest of Z and the message.
    if (ulDataLen != 32) return SAR_INDATALENERR;
    client::Signature signature{};
    const uint32_t code = token().sign(container->login, {pbData, ulDataLen}, signature);
    if (code != SAR_OK) return keyResult(code);
    std::memset(pSignature, 0, sizeof *pSignature);
    std::memcpy(pSignature->r + 32, signature.data(), 32);
    std::memcpy(pSignature->s + 32, signature.data() + 32, 32);
    return SAR_OK;
  });
}

ULONG ImportSessionKey(HCONTAINER hContainer, ULONG ulAlgId, BYTE* pbWrapedData, ULONG ulWrapedLen,
                       HANDLE* phKey) {
  return guarded([&]() -> ULONG {
    if (phKey == nullptr) return SAR_INVALIDPARAMERR;
    *phKey = nullptr;
    const auto container = containerLogin(hContainer);
    if (!container) return SAR_INVALIDHANDLEERR;
    if (pbWrapedData == nullptr) return SAR_INVALIDPARAMERR;
    if (ulAlgId != SGD_SM4_ECB && ulAlgId != SGD_SM4_CBC) return SAR_NOTSUPPORTYETERR;
    if (container->login == 0) return SAR_USER_NOT_LOGGED_IN;
    // The wrapped data is an ECCCIPHERBLOB: its header, then CipherLen bytes. Callers
    // often give the size of a larger buffer; only the blob itself travels.
    constexpr ULONG header = offsetof(ECCCIPHERBLOB, Cipher);
    if (ulWrapedLen < header) return SAR_INDATALENERR;
    ULONG cipherLen = 0;
    std::memcpy(&cipherLen, pbWrapedData + offsetof(ECCCIPHERBLOB, CipherLen), sizeof cipherLen);
    if (cipherLen > proto::kMaxEccData || cipherLen > ulWrapedLen - header) {
      return SAR_INDATALENERR;
    }
    uint64_t key = 0;
    const uint32_t code = token().importSessionKey(container->login, ulAlgId,
                                                   {pbWrapedData, header + cipherLen}, key);
    if (code != SAR_OK) return keyResult(code);
    *phKey = handles().add(HandleKind::Key, container->serial, hContainer, key);
    return SAR_OK;
  });
}

}  // namespace vkey::skf::entries
