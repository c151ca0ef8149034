#include "vkey/core/PinHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "common/Secrets/Wipe.h"

namespace vkey {
namespace {

bool Derive(std::string_view pin, const std::array<uint8_t, 16>& salt, uint32_t iterations,
            std::array<uint8_t, 32>* out) {
  return PKCS5_PBKDF2_HMAC(pin.data(), static_cast<int>(pin.size()), salt.data(),
                           static_cast<int>(salt.size()), static_cast<int>(iterations),
                           EVP_sha256(), static_cast<int>(out->size()), out->data()) == 1;
}

}  // namespace

bool HashPin(std::string_view pin, PinHash* out) {
  out->iterations = kPinHashIterations;
  if (RAND_bytes(out->salt.data(), static_cast<int>(out->salt.size())) != 1) return false;
  return Derive(pin, out->salt, out->iterations, &out->hash);
}

bool PinMatches(std::string_view pin, const PinHash& stored) {
  std::array<uint8_t, 32> candidate{};
  const bool derived = Derive(pin, stored.salt, stored.iterations, &candidate);
  const bool equal =
      derived && CRYPTO_memcmp(candidate.data(), stored.hash.data(), candidate.size()) == 0;
  secrets::Wipe(candidate.data(), candidate.size());
  return equal;
}

}  // namespace vkey
