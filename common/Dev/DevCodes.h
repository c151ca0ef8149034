// Result codes of the device session's own, beside the library's.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t FPDEV_LOAD_DLL_FAIL = 0x8A000101;     // no function list
inline constexpr std::uint32_t FPDEV_NO_DEVICE = 0x8A000102;         // no key listed
inline constexpr std::uint32_t FPDEV_NOT_CONNECTED = 0x8A000103;     // connect first
inline constexpr std::uint32_t FPDEV_FINGER_ON_SENSOR = 0x8A000201;  // sensor status 1
inline constexpr std::uint32_t FPDEV_OUT_OF_MEMORY = 8;              // name list allocation
