/*
 * Creates or restores the container's SM2 key pair from mnemonic words, converting between the
 * library's UTF-8 and the program's wide text. Both directions need a connected session and fill
 * `blob` with the public key.
 */
#include "common/Dev/device.h"
#include "common/Secrets/SecretString.h"
#include "platform/base/Utf8.h"

namespace {
constexpr size_t kMnemonicBufferSize = 1024;
}

ULONG CFPDev::Mnemonic_GenECCKeyPair(std::wstring& mnemonicOut, ECCPUBLICKEYBLOB& blob) {
  if (ULONG rc = CheckSession(); rc != SAR_OK) return rc;
  auto generate = library_.Function<PFN_V_Mnemonic_GenECCKeyPair>("V_Mnemonic_GenECCKeyPair");
  if (generate == nullptr) return SAR_NOTSUPPORTYETERR;

  // One spare zero behind the library's 1024 bytes keeps the words terminated.
  secrets::SecretString buffer;
  buffer.resize(kMnemonicBufferSize + 1);
  // The library is told 1024, not the buffer's 1025, so the spare zero stays out of its reach.
  ULONG length = kMnemonicBufferSize;
  const ULONG rc =
      generate(container_, SGD_SM2_1, &blob, reinterpret_cast<BYTE*>(buffer.data()), &length);
  // On failure mnemonicOut keeps its earlier content.
  if (rc != SAR_OK) return rc;
  mnemonicOut = platform::Utf8FieldToWide(buffer.data(), kMnemonicBufferSize);
  return SAR_OK;
}

ULONG CFPDev::Mnemonic_RecoverECCKeyPair(std::wstring_view mnemonic, ECCPUBLICKEYBLOB& blob) {
  if (ULONG rc = CheckSession(); rc != SAR_OK) return rc;
  auto recover =
      library_.Function<PFN_V_Mnemonic_RecoverECCKeyPair>("V_Mnemonic_RecoverECCKeyPair");
  if (recover == nullptr) return SAR_NOTSUPPORTYETERR;
  secrets::SecretString utf8;
  platform::WideToUtf8(mnemonic, utf8);
  return recover(container_, SGD_SM2_1, utf8.data(), &blob);
}
