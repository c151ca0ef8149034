// Result codes of the device session's own, beside the library's.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t FPDEV_LOAD_DLL_FAIL = 0x8A000101;     // no function list
inline constexpr std::uint32_t FPDEV_NO_DEVICE = 0x8A000102;         // no key listed
inline constexpr std::uint32_t FPDEV_NOT_CONNECTED = 0x8A000103;     // connect first
inline constexpr std::uint32_t FPDEV_FINGER_ON_SENSOR = 0x8A000201;  // sensor status 1
inline constexpr std::uint32_t FPDEV_OUT_OF_MEMORY = 8;              // name list allocation

/// The answer of CFPDev::FP_CheckName for a proposed fingerprint name.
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
