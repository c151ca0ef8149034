// A byte buffer for secrets: a vector on the wiping allocator. A vector keeps no bytes
// inside itself, so every byte it ever held is zeroed when its block goes.
#pragma once

#include <cstdint>
#include <vector>

#include "common/Secrets/WipingAllocator.h"

namespace secrets {

using SecretBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

}  // namespace secrets
