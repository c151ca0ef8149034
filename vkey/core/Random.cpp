#include "vkey/core/Random.h"

#include <openssl/rand.h>

#include <climits>

namespace vkey {

bool FillRandom(std::span<uint8_t> out) {
  if (out.size() > INT_MAX) return false;
  return out.empty() || RAND_bytes(out.data(), static_cast<int>(out.size())) == 1;
}

}  // namespace vkey
