#include "vkey/protocol/Frame.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <optional>

#include "vkey/protocol/Wire.h"

namespace vkey::proto {

FrameError parseHeader(std::span<const uint8_t> bytes, FrameHeader& out) {
  if (bytes.size() < kHeaderSize) return FrameError::Truncated;
  Reader r(bytes.first(kHeaderSize));
  const uint32_t magic = r.u32();
  const uint16_t version = r.u16();
  const uint16_t op = r.u16();
  const uint32_t length = r.u32();
  if (magic != kMagic) return FrameError::BadMagic;
  if (version != kVersion) return FrameError::BadVersion;
  if (!isKnownOp(op)) return FrameError::BadOp;
  if (length > kMaxPayload) return FrameError::TooLong;
  out.op = static_cast<Op>(op);
  out.length = length;
  return FrameError::None;
}

FrameError parseFrame(std::span<const uint8_t> bytes, Frame& out) {
  FrameHeader header;
  const FrameError err = parseHeader(bytes, header);
  if (err != FrameError::None) return err;
  const auto rest = bytes.subspan(kHeaderSize);
  if (rest.size() < header.length) return FrameError::Truncated;
  if (rest.size() > header.length) return FrameError::Trailing;
  out.op = header.op;
  out.payload.assign(rest.begin(), rest.end());
  return FrameError::None;
}

WipedBytes encodeFrame(Op op, std::span<const uint8_t> payload) {
  Writer w;
  w.u32(kMagic);
  w.u16(kVersion);
  w.u16(static_cast<uint16_t>(op));
  w.u32(static_cast<uint32_t>(payload.size()));
  w.fixed(payload);
  return w.take();
}

namespace {

using Clock = std::chrono::steady_clock;

// Reads exactly n bytes, waiting until deadline at most (none when unset). Closed
// only when the peer closes before the first byte.
IoResult readExact(int fd, uint8_t* buf, size_t n, std::optional<Clock::time_point> deadline) {
  size_t got = 0;
  while (got < n) {
    if (deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
      pollfd p{fd, POLLIN, 0};
      const int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
      if (ready == 0) return IoResult::Malformed;
      if (ready < 0) {
        if (errno == EINTR) continue;
        return IoResult::Failed;
      }
    }
    const ssize_t r = ::recv(fd, buf + got, n - got, 0);
    if (r > 0) {
      got += static_cast<size_t>(r);
    } else if (r == 0) {
      return got == 0 ? IoResult::Closed : IoResult::Malformed;
    } else if (errno != EINTR) {
      return errno == ECONNRESET && got == 0 ? IoResult::Closed : IoResult::Failed;
    }
  }
  return IoResult::Ok;
}

}  // namespace

IoResult readFrame(int fd, Frame& out, std::chrono::milliseconds restTimeout) {
  uint8_t head[kHeaderSize];
  IoResult res = readExact(fd, head, 1, std::nullopt);
  if (res != IoResult::Ok) return res;
  const auto deadline = Clock::now() + restTimeout;
  res = readExact(fd, head + 1, sizeof head - 1, deadline);
  if (res == IoResult::Closed) return IoResult::Malformed;
  if (res != IoResult::Ok) return res;
  FrameHeader header;
  if (parseHeader(head, header) != FrameError::None) return IoResult::Malformed;
  out.op = header.op;
  out.payload.resize(header.length);
  if (header.length == 0) return IoResult::Ok;
  res = readExact(fd, out.payload.data(), header.length, deadline);
  return res == IoResult::Closed ? IoResult::Malformed : res;
}

IoResult writeFrame(int fd, Op op, std::span<const uint8_t> payload) {
  if (payload.size() > kMaxPayload) return IoResult::Failed;
  const WipedBytes frame = encodeFrame(op, payload);
  size_t sent = 0;
  while (sent < frame.size()) {
    const ssize_t w = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (w > 0) {
      sent += static_cast<size_t>(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else {
      return errno == EPIPE || errno == ECONNRESET ? IoResult::Closed : IoResult::Failed;
    }
  }
  return IoResult::Ok;
}

}  // namespace vkey::proto
