// Hashes in vkeyd: SM3 (with the signer's Z value when a public key and an ID are
// given), SHA-1 and SHA-256.
#include <cstring>

#include "vkey/skf/Library.h"
#include "vkey/skf/TokenEntries.h"

namespace vkey::skf::entries {

namespace {

using proto::TokenStep;

// Updates in pieces the protocol carries: a hash does not care how its input is cut.
ULONG feed(uint64_t hash, const BYTE* data, ULONG len) {
  std::vector<uint8_t> unused;
  ULONG done = 0;
  while (done < len) {
    const ULONG piece = std::min<ULONG>(len - done, proto::kMaxTokenData);
    const uint32_t code = token().digest(hash, TokenStep::Update, {data + done, piece}, unused);
    if (code != SAR_OK) return keyResult(code);
    done += piece;
  }
  return SAR_OK;
}

// The digest's length for the standard's length rules, before anything is sent.
ULONG finish(uint64_t hash, BYTE* out, ULONG* outLen, ULONG digestLen) {
  std::vector<uint8_t> digest;
  const uint32_t code = token().digest(hash, TokenStep::Final, {}, digest);
  if (code != SAR_OK) return keyResult(code);
  if (digest.size() != digestLen) return SAR_HASHERR;
  std::memcpy(out, digest.data(), digest.size());
  *outLen = digestLen;
  return SAR_OK;
}

struct HashHandle {
  uint64_t remote = 0;
  ULONG digestLen = 0;
};

std::optional<HashHandle> hashOf(HANDLE hHash) {
  const auto info = handles().find(hHash, HandleKind::Hash);
  if (!info) return std::nullopt;
  return HashHandle{info->remote, info->detail};
}

}  // namespace

ULONG DigestInit(DEVHANDLE hDev, ULONG ulAlgID, ECCPUBLICKEYBLOB* pPubKey, BYTE* pucID,
                 ULONG ulIDLen, HANDLE* phHash) {
  return guarded([&]() -> ULONG {
    if (phHash == nullptr) return SAR_INVALIDPARAMERR;
    *phHash = nullptr;
    const auto device = handles().find(hDev, HandleKind::Device);
    if (!device) return SAR_INVALIDHANDLEERR;
    ULONG digestLen = 0;
    if (ulAlgID == SGD_SM3 || ulAlgID == SGD_SHA256) {
      digestLen = 32;
    } else if (ulAlgID == SGD_SHA1) {
      digestLen = 20;
    } else {
      return SAR_NOTSUPPORTYETERR;
    }
    // The signer's Z value goes first when SM3 is given a public key and an ID.
    const bool withZ = ulAlgID == SGD_SM3 && pPubKey != nullptr && pucID != nullptr && ulIDLen > 0;
    if (withZ && ulIDLen > proto::kMaxSignerId) return SAR_INDATALENERR;
    client::PublicKey signer{};
    if (withZ) {
      if (pPubKey->BitLen != 256) return SAR_INVALIDPARAMERR;
      std::memcpy(signer.data(), pPubKey->XCoordinate + 32, 32);
      std::memcpy(signer.data() + 32, pPubKey->YCoordinate + 32, 32);
    }
    uint64_t hash = 0;
    const uint32_t code = token().digestInit(
        device->serial, ulAlgID, withZ, signer,
        withZ ? std::span<const uint8_t>(pucID, ulIDLen) : std::span<const uint8_t>(), hash);
    if (code != SAR_OK) return keyResult(code);
    *phHash = handles().add(HandleKind::Hash, device->serial, hDev, hash, digestLen);
    return SAR_OK;
  });
}

ULONG Digest(HANDLE hHash, BYTE* pbData, ULONG ulDataLen, BYTE* pbHashData, ULONG* pulHashLen) {
  return guarded([&]() -> ULONG {
    const auto hash = hashOf(hHash);
    if (!hash) return SAR_INVALIDHANDLEERR;
    if (pulHashLen == nullptr || (pbData == nullptr && ulDataLen != 0)) {
      return SAR_INVALIDPARAMERR;
    }
    if (pbHashData == nullptr) {
      *pulHashLen = hash->digestLen;
      return SAR_OK;
    }
    if (*pulHashLen < hash->digestLen) {
      *pulHashLen = hash->digestLen;
      return SAR_BUFFER_TOO_SMALL;
    }
    if (const ULONG code = feed(hash->remote, pbData, ulDataLen); code != SAR_OK) return code;
    return finish(hash->remote, pbHashData, pulHashLen, hash->digestLen);
  });
}

ULONG DigestUpdate(HANDLE hHash, BYTE* pbData, ULONG ulDataLen) {
  return guarded([&]() -> ULONG {
    const auto hash = hashOf(hHash);
    if (!hash) return SAR_INVALIDHANDLEERR;
    if (pbData == nullptr && ulDataLen != 0) return SAR_INVALIDPARAMERR;
    return feed(hash->remote, pbData, ulDataLen);
  });
}

ULONG DigestFinal(HANDLE hHash, BYTE* pHashData, ULONG* pulHashLen) {
  return guarded([&]() -> ULONG {
    const auto hash = hashOf(hHash);
    if (!hash) return SAR_INVALIDHANDLEERR;
    if (pulHashLen == nullptr) return SAR_INVALIDPARAMERR;
    if (pHashData == nullptr) {
      *pulHashLen = hash->digestLen;
      return SAR_OK;
    }
    if (*pulHashLen < hash->digestLen) {
      *pulHashLen = hash->digestLen;
      return SAR_BUFFER_TOO_SMALL;
    }
    return finish(hash->remote, pHashData, pulHashLen, hash->digestLen);
  });
}

}  // namespace vkey::skf::entries
