/*
 * Opens a Unix stream socket to a message bus, proves the user's identity over it and exchanges
 * one method call at a time. Open takes each address through ConnectTo, Authenticate and the Hello
 * call, and keeps the first connection that passes all three. Call sends through SendAll, then
 * alternates between taking complete messages out of input_ and having Receive append more bytes.
 * The socket never blocks by itself: waiting happens in WaitFor, against a deadline fixed at the
 * start of the handshake or call. Close drops both socket and buffered bytes, after which Call
 * gives empty results.
 */
#include "platform/system/DBusConnection.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace platform::dbus {

namespace {

constexpr std::string_view kBusName = "org.freedesktop.DBus";
constexpr std::string_view kBusPath = "/org/freedesktop/DBus";
// The server's answer to the authentication is one short line; anything longer is
// not a D-Bus server.
constexpr size_t kMaxAuthLine = 512;
constexpr size_t kReadChunk = 4096;

vkey::UniqueFd ConnectTo(const UnixAddress& address) {
  sockaddr_un sa{};
  // Zero-filling supplies both the leading nul of an abstract name and the terminating nul of a
  // path.
  sa.sun_family = AF_UNIX;
  // An abstract name goes after a leading nul; a path keeps its terminating nul.
  if (address.path.empty() || address.path.size() >= sizeof(sa.sun_path)) return {};
  const size_t offset = address.abstract ? 1 : 0;
  std::memcpy(sa.sun_path + offset, address.path.data(), address.path.size());
  // One formula serves both kinds: a path counts its closing nul, an abstract name its leading
  // one. The 8-character "/run/bus" gives 2 + 8 + 1 = 11. The exact length matters for abstract
  // names, where trailing zero bytes would be part of the name.
  const auto length =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.path.size() + 1);
  // Non-blocking, so that a full or empty socket returns EAGAIN and the wait stays bounded by the
  // deadline.
  vkey::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return {};
  int rc = 0;
  do {
    rc = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&sa), length);
  } while (rc != 0 && errno == EINTR);
  // A Unix socket connects at once or not at all: a missing or non-listening socket
  // fails here, without waiting.
  if (rc != 0) return {};
  return fd;
}

// The claimed identity is the decimal uid with each ASCII digit written as two hex digits: uid
// 1000 becomes "31303030".
std::string HexOfUid() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (char digit : std::to_string(::getuid())) {
    hex += kHex[static_cast<unsigned char>(digit) >> 4];
    hex += kHex[static_cast<unsigned char>(digit) & 0xf];
  }
  return hex;
}

}  // namespace

Connection::Connection(vkey::UniqueFd socket, std::chrono::milliseconds timeout)
    : socket_(std::move(socket)), timeout_(timeout) {}

std::unique_ptr<Connection> Connection::Open(const std::vector<UnixAddress>& addresses,
                                             std::chrono::milliseconds timeout) {
  for (const UnixAddress& address : addresses) {
    vkey::UniqueFd fd = ConnectTo(address);
    if (!fd) continue;
    std::unique_ptr<Connection> connection(new Connection(std::move(fd), timeout));
    // Giving up on an address destroys its connection, which closes the socket before the next one
    // is tried.
    if (!connection->Authenticate(Clock::now() + timeout)) continue;
    // The bus expects Hello before any other call and answers with the unique name it assigned.
    const CallResult hello =
        connection->Call(MethodCall{kBusName, kBusPath, kBusName, "Hello", {}}, 's');
    if (!hello.ok()) continue;
    connection->uniqueName_ = hello.value->text;
    return connection;
  }
  return nullptr;
}

bool Connection::Authenticate(Clock::time_point deadline) {
  // The nul byte comes first on a fresh connection; the server takes the user from
  // the socket's credentials and checks it against the one claimed here.
  const std::string request = std::string(1, '\0') + "AUTH EXTERNAL " + HexOfUid() + "\r\n";
  if (!SendAll(request.data(), request.size(), deadline)) return false;
  size_t end = std::string_view::npos;
  for (;;) {
    // The view is rebuilt on each pass because Receive may reallocate input_; only the index `end`
    // outlives the loop.
    const std::string_view received(reinterpret_cast<const char*>(input_.data()), input_.size());
    end = received.find("\r\n");
    if (end != std::string_view::npos) break;
    if (received.size() > kMaxAuthLine || !Receive(deadline)) return false;
  }
  // The word must be exactly "OK", alone or followed by a space, so a line starting with "OKAY" is
  // refused.
  const bool accepted =
      end >= 2 && input_[0] == 'O' && input_[1] == 'K' && (end == 2 || input_[2] == ' ');
  // Only the answer and its line end are removed; bytes after them stay for Call to read as
  // messages.
  input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(end + 2));
  if (!accepted) {
    Close();
    return false;
  }
  static constexpr std::string_view kBegin = "BEGIN\r\n";
  // BEGIN ends the text phase; from here on both sides send binary messages.
  return SendAll(kBegin.data(), kBegin.size(), deadline);
}

CallResult Connection::Call(const MethodCall& call, char replyType) {
  if (!socket_) return {};
  // One deadline covers sending and waiting, so unrelated messages arriving meanwhile do not
  // prolong the call.
  const Clock::time_point deadline = Clock::now() + timeout_;
  const uint32_t serial = nextSerial_++;
  if (nextSerial_ == 0) nextSerial_ = 1;  // 0 is not a serial
  const std::vector<uint8_t> message = MarshalMethodCall(call, serial);
  if (!SendAll(message.data(), message.size(), deadline)) return {};

  // The buffer is examined before waiting, since one read can bring several messages or just part
  // of one. With 24 bytes of a 40-byte message present, the loop goes on to Receive.
  for (;;) {
    if (input_.size() >= kFixedHeaderSize) {
      const auto length = MessageLength(input_);
      if (!length) {
        // Without a valid length the start of the next message cannot be found, so the stream is
        // unusable.
        Close();
        return {};
      }
      if (input_.size() >= *length) {
        const std::span<const uint8_t> received(input_.data(), *length);
        const auto header = ParseMessage(received);
        if (!header) {
          Close();
          return {};
        }
        // Matching the serial keeps a late reply to an earlier, timed-out call from being taken
        // for this one's.
        const bool answer =
            header->replySerial == serial &&
            (header->type == MessageType::MethodReturn || header->type == MessageType::Error);
        CallResult result;
        if (answer && header->type == MessageType::Error) {
          result.errorName = header->errorName;
        } else if (answer) {
          result.value = ReadFirstArgument(received, *header, replyType);
        }
        // Erasing comes after the result is built, because `received` points into input_; the
        // result holds its own copies.
        input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(*length));
        if (answer) return result;
        continue;  // a signal, a call to us or an old reply
      }
    }
    // A timeout leaves the socket open and any partial message buffered, and the next Call
    // continues from there.
    if (!Receive(deadline)) return {};
  }
}

CallResult Connection::GetProperty(std::string_view destination, std::string_view path,
                                   std::string_view interface, std::string_view name) {
  // Get wraps the property in a variant, hence 'v'; the result's type is that of the value inside.
  return Call(
      MethodCall{destination, path, "org.freedesktop.DBus.Properties", "Get", {interface, name}},
      'v');
}

// A failed call also gives false, so false alone does not prove that the name is free.
bool Connection::NameHasOwner(std::string_view name) {
  const CallResult owned =
      Call(MethodCall{kBusName, kBusPath, kBusName, "NameHasOwner", {name}}, 'b');
  return owned.ok() && owned.value->type == 'b' && owned.value->boolean;
}

bool Connection::SendAll(const void* data, size_t size, Clock::time_point deadline) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    // With MSG_NOSIGNAL a vanished peer gives an error here instead of a SIGPIPE that could end
    // the process.
    const ssize_t sent = ::send(socket_.get(), bytes, size, MSG_NOSIGNAL);
    if (sent > 0) {
      bytes += sent;
      size -= static_cast<size_t>(sent);
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(POLLOUT, deadline)) return false;
    } else {
      Close();
      return false;
    }
  }
  return true;
}

bool Connection::Receive(Clock::time_point deadline) {
  if (!socket_ || !WaitFor(POLLIN, deadline)) return false;
  const size_t before = input_.size();
  input_.resize(before + kReadChunk);
  ssize_t got = 0;
  do {
    got = ::recv(socket_.get(), input_.data() + before, kReadChunk, 0);
  } while (got < 0 && errno == EINTR);
  const int error = errno;
  // Trims the buffer to what arrived, so the unused part of the chunk is never parsed as message
  // data.
  input_.resize(before + (got > 0 ? static_cast<size_t>(got) : 0));
  if (got > 0) return true;
  // True without new bytes is allowed: callers loop, look at the buffer again and return here with
  // the same deadline.
  if (got < 0 && (error == EAGAIN || error == EWOULDBLOCK)) return true;  // woken for nothing
  Close();  // end of stream or a broken socket
  return false;
}

bool Connection::WaitFor(short events, Clock::time_point deadline) {
  for (;;) {
    // Rounding up turns 0.4 ms left into a 1 ms wait; rounding down would give 0 and report a
    // timeout too early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{socket_.get(), events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;  // readable, writable, or an error the next call reports
    // After an interruption the remaining time is computed afresh, so repeated signals cannot
    // stretch the wait.
    if (ready < 0 && errno != EINTR) return false;
  }
}

void Connection::Close() {
  socket_.reset();
  input_.clear();
}

}  // namespace platform::dbus
