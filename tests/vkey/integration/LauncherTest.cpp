// libSKF starts vkeyd from its own folder when no daemon answers, replacing a socket
// file left behind by a daemon that died.
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "DaemonFixture.h"
#include "vkey/client/Connection.h"

namespace vkey::test {
namespace {

void leaveStaleSocket(const std::string& path) {
  // The folder a daemon made (private), holding the socket file it left behind.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::filesystem::create_directories(folder);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  ::unlink(path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);  // the file stays, nobody listens
}

pid_t daemonPid() {
  client::ConnectError err;
  client::Connection conn = client::Connection::open(socketPath(), err);
  if (!conn.valid()) return -1;
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(conn.fd(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return -1;
  return cred.pid;
}

// The daemon is not our child: it may linger as a zombie until someone reaps it.
bool alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

void stopDaemon(pid_t pid) {
  ::kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (alive(pid) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TEST(VkeyLauncher, LibraryStartsTheDaemonOverAStaleSocket) {
  ASSERT_NE(skf().list, nullptr);
  const std::string path = socketPath();
  leaveStaleSocket(path);
  client::ConnectError err;
  ASSERT_FALSE(client::Connection::open(path, err).valid());
  ASSERT_EQ(err, client::ConnectError::Refused);

  const std::vector<std::string> names = enumDevices();
  ASSERT_EQ(names.size(), 1u) << "a fresh state folder holds one plugged key";

  const pid_t pid = daemonPid();
  ASSERT_GT(pid, 0);
  struct stat folder {};
  struct stat sock {};
  ASSERT_EQ(::stat(std::filesystem::path(path).parent_path().c_str(), &folder), 0);
  ASSERT_EQ(::stat(path.c_str(), &sock), 0);
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
  EXPECT_EQ(sock.st_mode & 07777, 0600u);

  // A second start finds the live daemon and leaves it alone.
  client::ClientOptions options;
  options.socketPath = path;
  client::Client other(options);
  std::vector<proto::KeyInfo> keys;
  EXPECT_EQ(other.listKeys(keys), SAR_OK);
  EXPECT_EQ(daemonPid(), pid);
  stopDaemon(pid);
  EXPECT_FALSE(alive(pid)) << "the started daemon did not stop";
}

}  // namespace
}  // namespace vkey::test
