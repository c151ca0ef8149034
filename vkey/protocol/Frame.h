// Framing of the key protocol. Every frame is a 12-byte header followed by its
// payload:
//   u32 magic "VKEY" | u16 version | u16 op | u32 payload length
// A request and its response carry the same op; events carry Op::Event. A peer
// that sends a frame with a wrong magic, an unknown version or op, or an
// oversized payload is broken, and the connection is closed.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vkey/protocol/Ops.h"
#include "vkey/protocol/WipedBytes.h"

namespace vkey::proto {

inline constexpr uint32_t kMagic = 0x59454B56;  // "VKEY" read as little-endian
inline constexpr uint16_t kVersion = 1;
inline constexpr size_t kHeaderSize = 12;
// Room for a status reply of every hosted key (see kMaxKeyStatusBytes).
inline constexpr uint32_t kMaxPayload = 256 * 1024;

struct FrameHeader {
  Op op = Op::Invalid;
  uint32_t length = 0;
};

struct Frame {
  Op op = Op::Invalid;
  WipedBytes payload;
};

enum class FrameError { None, BadMagic, BadVersion, BadOp, TooLong, Truncated, Trailing };

// Checks a header; the payload length is bounded before anyone allocates for it.
FrameError parseHeader(std::span<const uint8_t> bytes, FrameHeader& out);

// Parses exactly one whole frame (header and payload, nothing after it).
FrameError parseFrame(std::span<const uint8_t> bytes, Frame& out);

WipedBytes encodeFrame(Op op, std::span<const uint8_t> payload);

enum class IoResult { Ok, Closed, Malformed, Failed };

// Blocking frame I/O on a stream socket. A read waits without a limit for a frame
// to begin; once it has begun, the rest must follow within restTimeout, so a peer
// that stalls mid-frame cannot hold the reader for ever (reported as Malformed).
IoResult readFrame(int fd, Frame& out,
                   std::chrono::milliseconds restTimeout = std::chrono::seconds(5));
IoResult writeFrame(int fd, Op op, std::span<const uint8_t> payload);

}  // namespace vkey::proto
