// The answer of the device session's check of a proposed fingerprint name.
#pragma once

#include <cstdint>

namespace core {

enum class NameCheck : std::int32_t {
  Accepted = 0,
  BadArguments = -1,
  Empty = -2,
  TooLong = -3,  // more than 30 UTF-8 bytes
  Taken = -4,    // a stored fingerprint has it
};

/// The named form of CFPDev::FP_CheckName's result.
constexpr NameCheck ToNameCheck(std::int32_t result) {
  return static_cast<NameCheck>(result);
}

}  // namespace core
