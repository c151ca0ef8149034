// Zeroing memory that held a secret, in a way the compiler keeps.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace secrets {

/// Zeroes `size` bytes at `p`. The one wipe every other one goes through.
void Wipe(void* p, std::size_t size) noexcept;

/// Zeroes all the storage of a plain string (its inline buffer or its block, up to its
/// capacity) and empties it. For strings a library or a protocol reader hands us.
void Wipe(std::string& text) noexcept;
void Wipe(std::wstring& text) noexcept;
/// The same for a plain byte vector.
void Wipe(std::vector<unsigned char>& bytes) noexcept;

/// Zeroes the block, then gives it back (to ::operator delete, or to the function that
/// tests put in its place).
void WipeAndRelease(void* p, std::size_t size) noexcept;

/// Replaces how a wiped block is given back; nullptr restores ::operator delete. Tests
/// take the blocks here to read them after the wipe. Returns the previous function.
using WipedReleaseFunction = void (*)(void* p, std::size_t size);
WipedReleaseFunction SetWipedReleaseForTesting(WipedReleaseFunction release);

}  // namespace secrets
