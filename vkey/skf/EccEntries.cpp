// Public-key operations with a key the caller gives: verifying an SM2 signature of a
// digest and SM2 encryption into an ECCCIPHERBLOB.
#include <cstring>

#include "vkey/skf/Library.h"
#include "vkey/skf/TokenEntries.h"

namespace vkey::skf::entries {

namespace {

bool zeroBytes(const BYTE* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

// X then Y from a 256-bit key blob; false for another size or a coordinate that does
// not sit right-aligned in its field.
bool readKey(const ECCPUBLICKEYBLOB& blob, client::PublicKey& key) {
  if (blob.BitLen != 256 || !zeroBytes(blob.XCoordinate, 32) || !zeroBytes(blob.YCoordinate, 32)) {
    return false;
  }
  std::memcpy(key.data(), blob.XCoordinate + 32, 32);
  std::memcpy(key.data() + 32, blob.YCoordinate + 32, 32);
  return true;
}

}  // namespace

ULONG ECCVerify(DEVHANDLE hDev, ECCPUBLICKEYBLOB* pECCPubKeyBlob, BYTE* pbData, ULONG ulDataLen,
                ECCSIGNATUREBLOB* pSignature) {
  return guarded([&]() -> ULONG {
    if (!handles().find(hDev, HandleKind::Device)) return SAR_INVALIDHANDLEERR;
    if (!pECCPubKeyBlob || !pbData || !pSignature) return SAR_INVALIDPARAMERR;
    if (ulDataLen != 32) return SAR_INDATALENERR;
    client::PublicKey key{};
    if (!readKey(*pECCPubKeyBlob, key)) return SAR_INVALIDPARAMERR;
    if (!zeroBytes(pSignature->r, 32) || !zeroBytes(pSignature->s, 32)) return SAR_INVALIDPARAMERR;
    client::Signature signature{};
    std::memcpy(signature.data(), pSignature->r + 32, 32);
    std::memcpy(signature.data() + 32, pSignature->s + 32, 32);
    return keyResult(token().verify(key, {pbData, ulDataLen}, signature));
  });
}

ULONG ExtECCEncrypt(DEVHANDLE hDev, ECCPUBLICKEYBLOB* pECCPubKeyBlob, BYTE* pbPlainText,
                    ULONG ulPlainTextLen, ECCCIPHERBLOB* pCipherText) {
  return guarded([&]() -> ULONG {
    if (!handles().find(hDev, HandleKind::Device)) return SAR_INVALIDHANDLEERR;
    if (!pECCPubKeyBlob || !pbPlainText || !pCipherText) return SAR_INVALIDPARAMERR;
    if (ulPlainTextLen == 0 || ulPlainTextLen > proto::kMaxEccData) return SAR_INDATALENERR;
    client::PublicKey key{};
    if (!readKey(*pECCPubKeyBlob, key)) return SAR_INVALIDPARAMERR;
    std::vector<uint8_t> blob;
    const uint32_t code = token().encrypt(key, {pbPlainText, ulPlainTextLen}, blob);
    if (code != SAR_OK) return keyResult(code);
    // The caller's structure holds the header and CipherLen (= the plaintext's length)
    // bytes from Cipher on: exactly what came back.
    if (blob.size() != offsetof(ECCCIPHERBLOB, Cipher) + ulPlainTextLen) return SAR_FAIL;
    std::memcpy(pCipherText, blob.data(), blob.size());
    return SAR_OK;
  });
}

}  // namespace vkey::skf::entries
