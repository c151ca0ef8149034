#include "vkey/daemon/ActivatedSocket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace vkey::daemon {

namespace {

constexpr int kFirstPassedFd = 3;

bool parseNumber(const char* text, long& out) {
  if (!text || !*text) return false;
  const std::string_view s(text);
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

bool isListeningUnixStream(int fd) {
  int type = 0, listening = 0;
  socklen_t len = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM) {
    return false;
  }
  len = sizeof listening;
  if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || !listening) {
    return false;
  }
  sockaddr_storage addr{};
  len = sizeof addr;
  return ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0 &&
         addr.ss_family == AF_UNIX;
}

}  // namespace

UniqueFd takeActivatedSocket(std::string& error) {
  long pid = 0, count = 0;
  const bool forUs = parseNumber(std::getenv("LISTEN_PID"), pid) && pid == ::getpid() &&
                     parseNumber(std::getenv("LISTEN_FDS"), count);
  ::unsetenv("LISTEN_PID");
  ::unsetenv("LISTEN_FDS");
  ::unsetenv("LISTEN_FDNAMES");
  if (!forUs || count == 0) return UniqueFd();
  if (count != 1) {
    error = "the service manager passed " + std::to_string(count) + " sockets; vkeyd takes one";
    for (long i = 0; i < count; ++i) ::close(kFirstPassedFd + static_cast<int>(i));
    return UniqueFd();
  }
  UniqueFd fd(kFirstPassedFd);
  if (!isListeningUnixStream(fd.get())) {
    error = "the passed socket is not a listening Unix stream socket";
    return UniqueFd();
  }
  ::fcntl(fd.get(), F_SETFD, FD_CLOEXEC);
  return fd;
}

}  // namespace vkey::daemon
