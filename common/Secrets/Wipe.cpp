#include "common/Secrets/Wipe.h"

#include <string.h>

#include <atomic>
#include <new>

namespace secrets {

namespace {

std::atomic<WipedReleaseFunction> g_release{nullptr};

}  // namespace

void Wipe(void* p, std::size_t size) noexcept {
  if (p != nullptr && size != 0) ::explicit_bzero(p, size);
}

// The storage of a string runs to its capacity plus the terminator's place, wherever it
// lives; a vector's to its capacity.
void Wipe(std::string& text) noexcept {
  Wipe(text.data(), text.capacity() + 1);
  text.clear();
}

void Wipe(std::wstring& text) noexcept {
  Wipe(text.data(), (text.capacity() + 1) * sizeof(wchar_t));
  text.clear();
}

void Wipe(std::vector<unsigned char>& bytes) noexcept {
  Wipe(bytes.data(), bytes.capacity());
  bytes.clear();
}

void WipeAndRelease(void* p, std::size_t size) noexcept {
  if (p == nullptr) return;
  Wipe(p, size);
  if (const WipedReleaseFunction release = g_release.load()) {
    release(p, size);
    return;
  }
  ::operator delete(p);
}

WipedReleaseFunction SetWipedReleaseForTesting(WipedReleaseFunction release) {
  return g_release.exchange(release);
}

}  // namespace secrets
