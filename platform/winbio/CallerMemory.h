// Internal: memory handed to callers and given back through WinBioFree. Every block
// is recorded, so a foreign or repeated free is refused instead of corrupting the heap.
#pragma once

#include <cstddef>

namespace winbio {

// Zeroed memory of `size` bytes (at least one), or null when out of memory.
void* AllocateForCaller(std::size_t size);
// False when `address` is not a block handed out and not yet released.
bool ReleaseForCaller(void* address);

}  // namespace winbio
