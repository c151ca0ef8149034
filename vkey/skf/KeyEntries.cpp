// The user and administrator PINs, the public key and the mnemonic key-pair entries.
#include <cstring>

#include "common/Secrets/Wipe.h"
#include "vkey/skf/Library.h"

namespace vkey::skf {

namespace {

// Twelve words of at most eight letters, eleven spaces and the terminator.
constexpr ULONG kMnemonicBufferNeeded = 12 * 8 + 11 + 1;

bool knownPinType(ULONG type) {
  return type == SKF_USER_TYPE || type == SKF_ADMIN_TYPE;
}

// The answers that carry a retry count worth handing back.
bool countsTries(uint32_t code) {
  return code == SAR_OK || code == SAR_PIN_INCORRECT || code == SAR_PIN_LOCKED ||
         code == SAR_PIN_LEN_RANGE;
}

// Each 32-byte coordinate right-aligned in its 64-byte field.
void fillBlob(const client::PublicKey& key, ECCPUBLICKEYBLOB* blob) {
  std::memset(blob, 0, sizeof *blob);
  blob->BitLen = 256;
  std::memcpy(blob->XCoordinate + 32, key.data(), 32);
  std::memcpy(blob->YCoordinate + 32, key.data() + 32, 32);
}

}  // namespace

namespace entries {

ULONG GetPINInfo(HAPPLICATION hApplication, ULONG ulPINType, ULONG* pulMaxRetryCount,
                 ULONG* pulRemainRetryCount, BOOL* pbDefaultPin) {
  return guarded([&]() -> ULONG {
    const auto serial = handles().serialOf(hApplication, HandleKind::Application);
    if (!serial) return SAR_INVALIDHANDLEERR;
    if (!knownPinType(ulPINType)) return SAR_USER_TYPE_INVALID;
    if (!pulMaxRetryCount || !pulRemainRetryCount || !pbDefaultPin) return SAR_INVALIDPARAMERR;
    client::PinInfo info;
    const uint32_t code = ulPINType == SKF_ADMIN_TYPE ? daemon().getAdminPinInfo(*serial, info)
                                                      : daemon().getPinInfo(*serial, info);
    if (code != SAR_OK) return keyResult(code);
    *pulMaxRetryCount = info.maxRetries;
    *pulRemainRetryCount = info.remaining;
    *pbDefaultPin = info.isDefault ? 1 : 0;
    return SAR_OK;
  });
}

ULONG VerifyPIN(HAPPLICATION hApplication, ULONG ulPINType, LPSTR szPIN, ULONG* pulRetryCount) {
  return guarded([&]() -> ULONG {
    const auto serial = handles().serialOf(hApplication, HandleKind::Application);
    if (!serial) return SAR_INVALIDHANDLEERR;
    if (!knownPinType(ulPINType)) return SAR_USER_TYPE_INVALID;
    if (szPIN == nullptr || pulRetryCount == nullptr) return SAR_INVALIDPARAMERR;
    auto pin = boundedSecret(szPIN, proto::kMaxPin);
    if (!pin) return SAR_PIN_LEN_RANGE;
    uint32_t left = 0;
    if (ulPINType == SKF_ADMIN_TYPE) {
      // Nothing this key offers needs the administrator's state: the answer and the
      // count are all, and the user state stays as it was.
      const uint32_t code = daemon().verifyAdminPin(*serial, *pin, left);
      if (countsTries(code)) *pulRetryCount = left;
      return keyResult(code);
    }
    uint64_t login = 0;
    const uint32_t code = token().login(*serial, *pin, left, login);
    if (code == SAR_OK || code == SAR_PIN_INCORRECT || code == SAR_PIN_LOCKED) {
      *pulRetryCount = left;
      // The right PIN puts the application in the user state; a wrong one takes it out.
      replaceLogin(hApplication, code == SAR_OK ? login : 0);
    }
    return keyResult(code);
  });
}

ULONG ChangePIN(HAPPLICATION hApplication, ULONG ulPINType, LPSTR szOldPin, LPSTR szNewPin,
                ULONG* pulRetryCount) {
  return guarded([&]() -> ULONG {
    const auto serial = handles().serialOf(hApplication, HandleKind::Application);
    if (!serial) return SAR_INVALIDHANDLEERR;
    if (!knownPinType(ulPINType)) return SAR_USER_TYPE_INVALID;
    if (!szOldPin || !szNewPin || !pulRetryCount) return SAR_INVALIDPARAMERR;
    auto oldPin = boundedSecret(szOldPin, proto::kMaxPin);
    auto newPin = boundedSecret(szNewPin, proto::kMaxPin);
    if (!oldPin || !newPin) return SAR_PIN_LEN_RANGE;
    uint32_t left = 0;
    const uint32_t code = ulPINType == SKF_ADMIN_TYPE
                              ? daemon().changeAdminPin(*serial, *oldPin, *newPin, left)
                              : daemon().changePin(*serial, *oldPin, *newPin, left);
    if (countsTries(code)) *pulRetryCount = left;
    return keyResult(code);
  });
}

ULONG UnblockPIN(HAPPLICATION hApplication, LPSTR szAdminPIN, LPSTR szNewUserPIN,
                 ULONG* pulRetryCount) {
  return guarded([&]() -> ULONG {
    const auto serial = handles().serialOf(hApplication, HandleKind::Application);
    if (!serial) return SAR_INVALIDHANDLEERR;
    if (!szAdminPIN || !szNewUserPIN || !pulRetryCount) return SAR_INVALIDPARAMERR;
    auto adminPin = boundedSecret(szAdminPIN, proto::kMaxPin);
    auto newUserPin = boundedSecret(szNewUserPIN, proto::kMaxPin);
    if (!adminPin || !newUserPin) return SAR_PIN_LEN_RANGE;
    uint32_t left = 0;
    const uint32_t code = daemon().unblockPin(*serial, *adminPin, *newUserPin, left);
    // The administrator's tries, as the standard has it.
    if (countsTries(code)) *pulRetryCount = left;
    // The user PIN is a new one: a user state from before it ends.
    if (code == SAR_OK) replaceLogin(hApplication, 0);
    return keyResult(code);
  });
}

ULONG ExportPublicKey(HCONTAINER hContainer, BOOL bSignFlag, BYTE* pbBlob, ULONG* pulBlobLen) {
  (void)bSignFlag;  // the container holds one SM2 key pair for both uses
  return guarded([&]() -> ULONG {
    const auto serial = handles().serialOf(hContainer, HandleKind::Container);
    if (!serial) return SAR_INVALIDHANDLEERR;
    if (pulBlobLen == nullptr) return SAR_INVALIDPARAMERR;
    client::PublicKey key{};
    const uint32_t code = daemon().exportPublicKey(*serial, key);
    if (code != SAR_OK) return keyResult(code);
    if (pbBlob == nullptr) {
      *pulBlobLen = sizeof(ECCPUBLICKEYBLOB);
      return SAR_OK;
    }
    if (*pulBlobLen < sizeof(ECCPUBLICKEYBLOB)) {
      *pulBlobLen = sizeof(ECCPUBLICKEYBLOB);
      return SAR_BUFFER_TOO_SMALL;
    }
    ECCPUBLICKEYBLOB blob;
    fillBlob(key, &blob);
    std::memcpy(pbBlob, &blob, sizeof blob);
    *pulBlobLen = sizeof(ECCPUBLICKEYBLOB);
    return SAR_OK;
  });
}

}  // namespace entries

}  // namespace vkey::skf

using namespace vkey;
using namespace vkey::skf;

extern "C" SKF_EXPORT ULONG V_Mnemonic_GenECCKeyPair(HCONTAINER hContainer, ULONG ulAlgId,
                                                     ECCPUBLICKEYBLOB* pBlob, BYTE* pbMnemonic,
                                                     ULONG* pulMnemonicLen) {
  return guarded([&]() -> ULONG {
    const auto container = containerLogin(hContainer);
    if (!container) return SAR_INVALIDHANDLEERR;
    if (ulAlgId != SGD_SM2_1) return SAR_NOTSUPPORTYETERR;
    if (pbMnemonic == nullptr || pulMnemonicLen == nullptr) return SAR_INVALIDPARAMERR;
    // Checked before the key pair is replaced: words that cannot be handed out
    // would leave a key pair nobody can recover.
    if (*pulMnemonicLen < kMnemonicBufferNeeded) {
      *pulMnemonicLen = kMnemonicBufferNeeded;
      return SAR_BUFFER_TOO_SMALL;
    }
    client::PublicKey key{};
    std::string words;
    const uint32_t code = daemon().genKeyPair(container->serial, container->login, key, words);
    if (code != SAR_OK) return keyResult(code);
    if (words.size() + 1 > *pulMnemonicLen) {
      secrets::Wipe(words);
      return SAR_FAIL;
    }
    std::memcpy(pbMnemonic, words.c_str(), words.size() + 1);
    *pulMnemonicLen = static_cast<ULONG>(words.size() + 1);
    secrets::Wipe(words);
    if (pBlob) fillBlob(key, pBlob);
    return SAR_OK;
  });
}

extern "C" SKF_EXPORT ULONG V_Mnemonic_RecoverECCKeyPair(HCONTAINER hContainer, ULONG ulAlgId,
                                                         LPSTR szMnemonic,
                                                         ECCPUBLICKEYBLOB* pBlob) {
  return guarded([&]() -> ULONG {
    const auto container = containerLogin(hContainer);
    if (!container) return SAR_INVALIDHANDLEERR;
    if (ulAlgId != SGD_SM2_1) return SAR_NOTSUPPORTYETERR;
    if (szMnemonic == nullptr) return SAR_INVALIDPARAMERR;
    auto words = boundedSecret(szMnemonic, proto::kMaxMnemonic);
    if (!words) return SAR_INDATALENERR;
    client::PublicKey key{};
    const uint32_t code = daemon().recoverKeyPair(container->serial, *words, container->login, key);
    if (code != SAR_OK) return keyResult(code);
    if (pBlob) fillBlob(key, pBlob);
    return SAR_OK;
  });
}
