// An allocator whose blocks are zeroed before they are given back: every block a
// container frees (at its end, and the old block each time it grows) is wiped first.
#pragma once

#include <cstddef>
#include <new>

#include "common/Secrets/Wipe.h"

namespace secrets {

template <typename T>
struct WipingAllocator {
  using value_type = T;

  WipingAllocator() = default;
  template <typename U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { WipeAndRelease(p, n * sizeof(T)); }

  template <typename U>
  bool operator==(const WipingAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace secrets
