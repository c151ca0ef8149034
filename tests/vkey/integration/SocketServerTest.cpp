// The daemon's socket: broken peers lose only their own connection, and a call
// waiting for the sensor holds up nobody else.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

#include "DaemonFixture.h"
#include "DaemonOnce.h"
#include "vkey/protocol/Frame.h"
#include "vkey/protocol/Wire.h"

namespace vkey::test {
namespace {

using Clock = std::chrono::steady_clock;

// True when the daemon closed the connection after the bytes were sent.
bool closedAfter(const std::vector<uint8_t>& bytes) {
  client::ConnectError err;
  client::Connection conn = client::Connection::open(socketPath(), err);
  if (!conn.valid()) return false;
  ::send(conn.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
  pollfd p{conn.fd(), POLLIN, 0};
  if (::poll(&p, 1, 3000) != 1) return false;
  char c;
  return ::recv(conn.fd(), &c, 1, 0) == 0;
}

std::vector<uint8_t> frameWith(proto::Op op, const proto::Writer& w = {}) {
  const proto::WipedBytes frame = proto::encodeFrame(op, w.data());
  return std::vector<uint8_t>(frame.begin(), frame.end());
}

TEST_F(KeyFixture, MalformedFramesCloseOnlyTheirConnection) {
  // A client that stays connected throughout, and must keep being served.
  client::ConnectError err;
  client::Connection bystander = client::Connection::open(socketPath(), err);
  ASSERT_TRUE(bystander.valid());

  proto::Writer longSerial;
  longSerial.str(std::string(200, 'A'));
  proto::Writer trailing;
  trailing.str(firstSerial());
  trailing.u8(0);
  proto::Writer badBool;  // an object id, then "decrypt" as 7
  badBool.u32(0);
  badBool.u32(1);
  badBool.u8(7);
  badBool.bytes({});
  badBool.u32(0);
  std::vector<uint8_t> header = frameWith(proto::Op::ListKeys);
  std::vector<uint8_t> badMagic = header;
  badMagic[0] ^= 0xFF;
  std::vector<uint8_t> badVersion = header;
  badVersion[4] = 9;
  std::vector<uint8_t> unknownOp = header;
  unknownOp[6] = 0xEE;
  std::vector<uint8_t> huge = header;
  huge[10] = 0x10;  // a payload of 1 MiB
  std::vector<uint8_t> eventFromClient = frameWith(proto::Op::Event);

  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"bad magic", badMagic},
      {"bad version", badVersion},
      {"unknown op", unknownOp},
      {"oversized payload", huge},
      {"over-long field", frameWith(proto::Op::GetPinInfo, longSerial)},
      {"trailing bytes", frameWith(proto::Op::GetPinInfo, trailing)},
      {"bad boolean", frameWith(proto::Op::TokenCipherInit, badBool)},
      {"event sent by a client", eventFromClient},
      {"half a header", std::vector<uint8_t>(header.begin(), header.begin() + 5)},
  };
  for (const auto& [what, bytes] : cases) {
    EXPECT_TRUE(closedAfter(bytes)) << what;
    const client::Reply reply =
        bystander.call(proto::Op::ListKeys, {}, std::chrono::milliseconds(3000));
    EXPECT_TRUE(reply.delivered) << "after " << what;
  }
}

TEST_F(KeyFixture, AWaitingMatchDoesNotDelayOtherClients) {
  const std::string serial = firstSerial();
  const auto start = Clock::now();
  auto match = std::async(std::launch::async, [&] {
    uint32_t id = 0;
    const uint32_t code = client.fpMatch(serial, id);
    return std::make_pair(code, Clock::now());
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  std::vector<proto::KeyInfo> keys;
  ASSERT_EQ(client.listKeys(keys), SAR_OK);
  const auto listed = Clock::now();
  const auto [code, matched] = match.get();
  EXPECT_EQ(code, FP_ERR_NO_FINGER);
  EXPECT_LT(listed, matched) << "the list waited for the match";
  EXPECT_GE(matched - start, std::chrono::milliseconds(200)) << "the match did not wait";
}

}  // namespace
}  // namespace vkey::test

namespace vkey::test {
namespace {

TEST_F(KeyFixture, ClientWithSeveralIdleConnectionsSurvivesADaemonRestart) {
  const std::string serial = firstSerial();
  // Three calls at once leave three idle connections behind.
  std::vector<std::future<uint32_t>> waits;
  for (int i = 0; i < 3; ++i) {
    waits.push_back(std::async(std::launch::async, [&] {
      uint32_t id = 0;
      return client.fpMatch(serial, id);
    }));
  }
  for (auto& w : waits) EXPECT_EQ(w.get(), FP_ERR_NO_FINGER);
  restartDaemon();
  std::vector<proto::KeyInfo> keys;
  EXPECT_EQ(client.listKeys(keys), SAR_OK);
  EXPECT_EQ(keys.size(), 1u);
}

}  // namespace
}  // namespace vkey::test

namespace vkey::test {
namespace {

// Another user who gets through the file modes still is not served.
TEST_F(KeyFixture, PeersOfAnotherUserAreNotServed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  namespace fs = std::filesystem;
  const fs::path sock = socketPath();
  for (const fs::path& p : {processRoot(), sock.parent_path(), sock}) {
    fs::permissions(p, fs::perms::all);
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(4);
    const auto frame = proto::encodeFrame(proto::Op::ListKeys, {});
    ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    char c;
    ::_exit(::recv(fd, &c, 1, 0) <= 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: served; 3, 4: the other user could not connect";
  // vkeyd uses only private folders: close them again for the daemons after this one.
  for (const fs::path& p : {processRoot(), sock.parent_path()}) {
    fs::permissions(p, fs::perms::owner_all);
  }
}

}  // namespace
}  // namespace vkey::test

namespace vkey::test {
namespace {

// Whoever sees the socket file appear, and connects that very moment, is served:
// the daemon listens before the file takes its name.
TEST(SocketReadiness, TheSocketFileAppearsOnlyOnceItIsServed) {
  namespace fs = std::filesystem;
  const fs::path root = processRoot() / "readiness";
  const fs::path run = root / "run";
  fs::create_directories(run);
  fs::permissions(run, fs::perms::owner_all);
  const int events = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(events, 0);
  ASSERT_GE(::inotify_add_watch(events, run.c_str(), IN_CREATE | IN_MOVED_TO), 0);

  OwnDaemon daemon;
  std::future<bool> started = std::async(std::launch::async, [&] {
    return daemon.start((run / "vkeyd.sock").string(), (root / "state").string());
  });
  bool seen = false;
  bool served = false;
  alignas(inotify_event) char buf[4096];
  for (const auto deadline = Clock::now() + std::chrono::seconds(10);
       !seen && Clock::now() < deadline;) {
    pollfd p{events, POLLIN, 0};
    if (::poll(&p, 1, 1000) != 1) continue;
    const ssize_t n = ::read(events, buf, sizeof buf);
    for (ssize_t at = 0; at < n && !seen;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
      if (e->len > 0 && std::strcmp(e->name, "vkeyd.sock") == 0) {
        seen = true;
        client::ConnectError err;
        client::Connection conn = client::Connection::open((run / "vkeyd.sock").string(), err);
        served = conn.valid();
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
  ::close(events);
  EXPECT_TRUE(started.get());
  ASSERT_TRUE(seen) << "the socket file never appeared";
  EXPECT_TRUE(served) << "the socket file was there before the daemon listened";
}

TEST_F(KeyFixture, ConnectingToAStalledDaemonGivesUpInBoundedTime) {
  ASSERT_EQ(::kill(daemon.pid(), SIGSTOP), 0);
  // Fill the stalled daemon's queue of new connections.
  std::vector<client::Connection> queued;
  client::ConnectError err = client::ConnectError::None;
  for (int i = 0; i < 200 && err == client::ConnectError::None; ++i) {
    queued.push_back(client::Connection::open(socketPath(), err, std::chrono::milliseconds(0)));
  }
  const auto start = Clock::now();
  client::Connection late =
      client::Connection::open(socketPath(), err, std::chrono::milliseconds(300));
  const auto waited = Clock::now() - start;
  ::kill(daemon.pid(), SIGCONT);
  EXPECT_FALSE(late.valid());
  EXPECT_LT(waited, std::chrono::seconds(3));
}

}  // namespace
}  // namespace vkey::test
