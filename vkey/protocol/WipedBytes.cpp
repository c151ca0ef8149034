#include "vkey/protocol/WipedBytes.h"

#include <string.h>

#include <atomic>

namespace vkey::proto {

namespace {

std::atomic<WipedReleaseFunction> g_release{nullptr};

}  // namespace

void wipeAndRelease(void* p, size_t size) noexcept {
  if (p == nullptr) return;
  ::explicit_bzero(p, size);
  if (const WipedReleaseFunction release = g_release.load()) {
    release(p, size);
    return;
  }
  ::operator delete(p);
}

WipedReleaseFunction SetWipedReleaseForTesting(WipedReleaseFunction release) {
  return g_release.exchange(release);
}

}  // namespace vkey::proto
