// The SM2 key pair: generated with a 12-word mnemonic, recovered from one, exported.
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstring>

#include "common/Secrets/Wipe.h"
#include "vkey/core/Bip39.h"
#include "vkey/core/KeyState.h"
#include "vkey/core/Sm2Derivation.h"
#include "vkey/core/VirtualKey.h"

namespace vkey {
namespace {

constexpr size_t kEntropyBytes = 16;  // 12 words
constexpr size_t kPhraseWords = 12;
constexpr ULONG kSm2Bits = 256;

void FillBlob(const KeyState& s, ECCPUBLICKEYBLOB* blob) {
  std::memset(blob, 0, sizeof *blob);
  blob->BitLen = kSm2Bits;
  // Each 32-byte coordinate sits right-aligned in its 64-byte field.
  std::memcpy(blob->XCoordinate + 32, s.publicX.data(), 32);
  std::memcpy(blob->YCoordinate + 32, s.publicY.data(), 32);
}

}  // namespace

uint32_t VirtualKey::StoreKeyPair(std::span<const uint8_t> seed, ECCPUBLICKEYBLOB* blob) {
  sm2::Scalar d{};
  sm2::Scalar x{};
  sm2::Scalar y{};
  if (!sm2::DerivePrivateKey(seed, &d) || !sm2::PublicKey(d, &x, &y)) {
    secrets::Wipe(d.data(), d.size());
    return SAR_FAIL;
  }
  std::lock_guard lock(mutex_);
  auto next = CopyStateLocked();
  next->hasKeyPair = true;
  next->privateKey = d;
  next->publicX = x;
  next->publicY = y;
  secrets::Wipe(d.data(), d.size());
  const uint32_t rc = CommitLocked(std::move(next));
  if (rc == SAR_OK && blob) FillBlob(*state_, blob);
  return rc;
}

uint32_t VirtualKey::GenerateKeyPair(std::string* words, ECCPUBLICKEYBLOB* blob) {
  std::array<uint8_t, kEntropyBytes> entropy{};
  if (RAND_bytes(entropy.data(), static_cast<int>(entropy.size())) != 1) return SAR_GENRANDERR;
  std::string phrase = bip39::EntropyToPhrase(entropy);
  secrets::Wipe(entropy.data(), entropy.size());
  std::array<uint8_t, bip39::kSeedBytes> seed = bip39::PhraseToSeed(phrase);
  const uint32_t rc = StoreKeyPair(seed, blob);
  secrets::Wipe(seed.data(), seed.size());
  if (rc == SAR_OK) {
    words->swap(phrase);
  }
  secrets::Wipe(phrase.data(), phrase.size());
  return rc;
}

uint32_t VirtualKey::RecoverKeyPair(std::string_view words, ECCPUBLICKEYBLOB* blob) {
  std::optional<std::string> phrase = bip39::NormalizePhrase(words, kPhraseWords);
  if (!phrase) return SAR_INDATAERR;
  std::array<uint8_t, bip39::kSeedBytes> seed = bip39::PhraseToSeed(*phrase);
  secrets::Wipe(phrase->data(), phrase->size());
  const uint32_t rc = StoreKeyPair(seed, blob);
  secrets::Wipe(seed.data(), seed.size());
  return rc;
}

uint32_t VirtualKey::ExportPublicKey(ECCPUBLICKEYBLOB* blob) const {
  std::lock_guard lock(mutex_);
  if (!state_->hasKeyPair) return SAR_KEYNOTFOUNTERR;
  FillBlob(*state_, blob);
  return SAR_OK;
}

}  // namespace vkey
