// Fuzz target for the SM2 ciphertext readers: the ECCCIPHERBLOB a client hands to
// SKF_ImportSessionKey, and the DER form OpenSSL reads and writes. What one reader
// accepts must survive a round trip through its writer.

#include <cstddef>
#include <cstdint>
#include <span>

#include "vkey/core/Sm2Token.h"

namespace {

bool Same(const vkey::sm2::Ciphertext& a, const vkey::sm2::Ciphertext& b) {
  return a.x == b.x && a.y == b.y && a.hash == b.hash && a.cipher == b.cipher;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> in(data, size);
  if (auto blob = vkey::sm2::ParseCipherBlob(in, 4096)) {
    const auto again = vkey::sm2::ParseCipherBlob(vkey::sm2::CipherBlobBytes(*blob), 4096);
    if (!again || !Same(*blob, *again)) __builtin_trap();
    const auto viaDer = vkey::sm2::FromDer(vkey::sm2::ToDer(*blob));
    if (!viaDer || !Same(*blob, *viaDer)) __builtin_trap();
  }
  if (auto der = vkey::sm2::FromDer(in)) {
    const auto again = vkey::sm2::FromDer(vkey::sm2::ToDer(*der));
    if (!again || !Same(*der, *again)) __builtin_trap();
  }
  return 0;
}
