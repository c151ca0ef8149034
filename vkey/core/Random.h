// Random bytes from OpenSSL's generator.
#ifndef VKEY_CORE_RANDOM_H
#define VKEY_CORE_RANDOM_H

#include <cstdint>
#include <span>

namespace vkey {

bool FillRandom(std::span<uint8_t> out);

}  // namespace vkey

#endif  // VKEY_CORE_RANDOM_H
