// A byte buffer that wipes its memory before giving it back: every block the vector
// frees (at its end, and the old block each time it grows) is zeroed first. The
// protocol's frames use it, since requests carry PINs and words and replies carry
// words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace vkey::proto {

// Zeroes size bytes at p (a write the compiler keeps), then frees the block.
void wipeAndRelease(void* p, size_t size) noexcept;

// Replaces how a wiped block is freed; nullptr restores ::operator delete. Tests take
// the blocks here to read them after the wipe.
using WipedReleaseFunction = void (*)(void* p, size_t size);
WipedReleaseFunction SetWipedReleaseForTesting(WipedReleaseFunction release);

template <typename T>
struct WipingAllocator {
  using value_type = T;

  WipingAllocator() = default;
  template <typename U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}

  T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { wipeAndRelease(p, n * sizeof(T)); }

  template <typename U>
  bool operator==(const WipingAllocator<U>&) const noexcept {
    return true;
  }
};

using WipedBytes = std::vector<uint8_t, WipingAllocator<uint8_t>>;

}  // namespace vkey::proto
