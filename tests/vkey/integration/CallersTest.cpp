// How the daemon tells its callers apart and keeps one from harming the others: a
// process is named by more than its pid, a hang-up ends only the call that hung up,
// and neither connections, objects nor unread answers pile up without end.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <thread>

#include "DaemonFixture.h"
#include "DaemonOnce.h"
#include "vkey/client/TokenClient.h"
#include "vkey/daemon/CallerRegistry.h"
#include "vkey/daemon/TokenObjects.h"
#include "vkey/protocol/Frame.h"
#include "vkey/protocol/TokenOps.h"

namespace vkey::test {
namespace {

namespace fs = std::filesystem;
using daemon::CallerRegistry;

ucred peerOf(pid_t pid, uid_t uid) {
  ucred c{};
  c.pid = pid;
  c.uid = uid;
  c.gid = uid;
  return c;
}

TEST(CallerRegistry, AProcessIsItsPidTogetherWithItsStartTime) {
  CallerRegistry registry;
  const auto first = registry.admit(peerOf(100, 1000), 5);
  const auto second = registry.admit(peerOf(100, 1000), 5);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->id, second->id) << "two connections of one process are one caller";

  // The pid taken over by a later process: another caller.
  const auto later = registry.admit(peerOf(100, 1000), 9);
  ASSERT_TRUE(later);
  EXPECT_NE(later->id, first->id);

  // A peer the daemon cannot see: a caller for that one connection.
  const auto hiddenA = registry.admit(peerOf(0, 1000), std::nullopt);
  const auto hiddenB = registry.admit(peerOf(0, 1000), std::nullopt);
  const auto gone = registry.admit(peerOf(100, 1000), std::nullopt);
  ASSERT_TRUE(hiddenA && hiddenB && gone);
  EXPECT_NE(hiddenA->id, hiddenB->id);
  EXPECT_NE(gone->id, first->id);

  EXPECT_FALSE(registry.release(*first)) << "the process still has a connection";
  EXPECT_TRUE(registry.release(*second));
  // No id is handed out twice.
  const auto again = registry.admit(peerOf(100, 1000), 5);
  ASSERT_TRUE(again);
  EXPECT_NE(again->id, first->id);
}

TEST(CallerRegistry, ConnectionsAreLimitedPerProcessPerUserAndInAll) {
  CallerRegistry registry;
  registry.setLimits({.perProcess = 2, .perUser = 3, .total = 4});
  const auto a1 = registry.admit(peerOf(1, 1000), 1);
  const auto a2 = registry.admit(peerOf(1, 1000), 1);
  ASSERT_TRUE(a1 && a2);
  EXPECT_FALSE(registry.admit(peerOf(1, 1000), 1)) << "over the process's share";
  ASSERT_TRUE(registry.admit(peerOf(2, 1000), 2));
  EXPECT_FALSE(registry.admit(peerOf(3, 1000), 3)) << "over the user's share";
  ASSERT_TRUE(registry.admit(peerOf(4, 1001), 4));
  EXPECT_FALSE(registry.admit(peerOf(5, 1002), 5)) << "over the total";
  registry.release(*a1);
  EXPECT_TRUE(registry.admit(peerOf(5, 1002), 5)) << "a released connection makes room";
}

// Processes that each hold every connection they may have: another is still served.
TEST_F(KeyFixture, ProcessesHoldingTheirShareShutNobodyOut) {
  const size_t perProcess = CallerRegistry::Limits{}.perProcess;
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  std::vector<pid_t> holders;
  for (int i = 0; i < 4; ++i) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      std::vector<client::Connection> held;
      for (size_t n = 0; n < perProcess; ++n) {
        client::ConnectError err;
        held.push_back(client::Connection::open(socketPath(), err));
        if (!held.back().call(proto::Op::ListKeys, {}, std::chrono::seconds(5)).delivered) {
          ::_exit(2);
        }
      }
      const char c = '1';
      if (::write(ready[1], &c, 1) != 1) ::_exit(3);
      char done;
      [[maybe_unused]] const ssize_t n = ::read(release[0], &done, 1);
      ::_exit(0);
    }
    holders.push_back(child);
  }
  ::close(ready[1]);
  ::close(release[0]);
  for (size_t i = 0; i < holders.size(); ++i) {
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1) << "a holder could not take its share";
  }
  const CommandResult status = runVkey({"status"});
  EXPECT_EQ(status.exitCode, 0) << "shut out: " << status.out;

  ::close(release[1]);
  ::close(ready[0]);
  for (const pid_t child : holders) {
    int st = 0;
    ::waitpid(child, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  }
}

// One connection of a process hangs up while its call waits for a touch: the
// process's login and device lock, made on another connection, stay.
TEST_F(KeyFixture, AHangUpEndsOnlyTheCallThatHungUp) {
  const std::string serial = firstSerial();
  client::TokenClient token(client);
  uint32_t left = 0;
  client::ObjectId login = 0;
  ASSERT_EQ(token.login(serial, "740352", left, login), SAR_OK);
  client::ObjectId device = 0;
  ASSERT_EQ(token.openDevice(serial, device), SAR_OK);
  ASSERT_EQ(token.lock(device, 0), SAR_OK);

  client::ConnectError err;
  client::Connection waiting = client::Connection::open(socketPath(), err);
  ASSERT_TRUE(waiting.valid());
  proto::Writer w;
  w.str(serial);
  // Each call waits a quarter of a second for a touch: queued, they wait for seconds.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(waiting.send(proto::Op::FpMatch, w.data()));
  ASSERT_TRUE(
      waitForKey(client, serial, [](const proto::KeyStatus& s) { return s.sensorWaiters > 0; }));
  waiting = client::Connection();  // hangs up during the wait
  ASSERT_TRUE(
      waitForKey(client, serial, [](const proto::KeyStatus& s) { return s.sensorWaiters == 0; }));

  EXPECT_EQ(token.unlock(device), SAR_OK) << "the device session went with the hang-up";
  EXPECT_EQ(token.release(device), SAR_OK);
  EXPECT_EQ(token.release(login), SAR_OK) << "the login went with the hang-up";
}

// A process that keeps opening objects is refused once it holds its share, without
// harm to anyone else, and has room again once it lets one go.
TEST_F(KeyFixture, ObjectsOfOneProcessAreCapped) {
  const std::string serial = firstSerial();
  client::TokenClient token(client);
  const client::PublicKey none{};
  std::vector<client::ObjectId> hashes;
  for (size_t i = 0; i < daemon::kMaxObjectsPerCaller; ++i) {
    client::ObjectId hash = 0;
    ASSERT_EQ(token.digestInit(serial, SGD_SM3, false, none, {}, hash), SAR_OK) << i;
    hashes.push_back(hash);
  }
  client::ObjectId extra = 0;
  EXPECT_EQ(token.digestInit(serial, SGD_SM3, false, none, {}, extra), SAR_MEMORYERR);
  uint32_t left = 0;
  EXPECT_EQ(token.login(serial, "740352", left, extra), SAR_MEMORYERR);
  client::PinInfo pin;
  ASSERT_EQ(client.getPinInfo(serial, pin), SAR_OK);
  EXPECT_EQ(pin.remaining, pin.maxRetries) << "a refused login spent a PIN try";

  // Another process is served as before.
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    client::ClientOptions options;
    options.socketPath = socketPath();
    options.stateDir = stateDir.string();
    options.startDaemon = false;
    client::Client own(options);
    client::TokenClient ownToken(own);
    client::ObjectId hash = 0;
    ::_exit(ownToken.digestInit(serial, SGD_SM3, false, none, {}, hash) == SAR_OK ? 0 : 1);
  }
  int st = 0;
  ASSERT_EQ(::waitpid(other, &st, 0), other);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "another process was refused too";

  ASSERT_EQ(token.release(hashes.back()), SAR_OK);
  EXPECT_EQ(token.digestInit(serial, SGD_SM3, false, none, {}, extra), SAR_OK);
}

// A peer that asks and never reads the answers: once the daemon cannot hand over an
// answer within its send limit, the connection ends and its thread is free again.
TEST(DaemonLimits, APeerThatDoesNotReadLosesItsConnection) {
  const fs::path root = processRoot() / "unread";
  const fs::path socket = root / "run" / "vkeyd.sock";
  OwnDaemon daemon;
  ASSERT_TRUE(daemon.start(socket.string(), (root / "state").string(), {"--send-limit-ms", "200"}));
  client::ClientOptions options;
  options.socketPath = socket.string();
  options.stateDir = (root / "state").string();
  options.startDaemon = false;
  client::Client pooled(options);
  std::vector<proto::KeyInfo> keys;
  ASSERT_EQ(pooled.listKeys(keys), SAR_OK);
  ASSERT_FALSE(keys.empty());
  client::TokenClient token(pooled);
  client::ObjectId device = 0;
  ASSERT_EQ(token.openDevice(keys.front().serial, device), SAR_OK);

  client::ConnectError err;
  client::Connection reader = client::Connection::open(socket.string(), err);
  ASSERT_TRUE(reader.valid());
  const int small = 4096;
  ::setsockopt(reader.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  // Far more answers than the two socket buffers hold. The daemon may end the
  // connection while they are still being asked.
  constexpr int kRequests = 400;
  for (int i = 0; i < kRequests; ++i) {
    proto::Writer w;
    proto::writeId(w, device);
    w.u32(static_cast<uint32_t>(proto::kMaxRandom));
    if (!reader.send(proto::Op::TokenRandom, w.data())) break;
  }
  // Reading only now, the peer finds the end of the stream after what was sent.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  size_t received = 0;
  bool ended = false;
  char buf[65536];
  for (;;) {
    pollfd p{reader.fd(), POLLIN, 0};
    if (::poll(&p, 1, 5000) != 1) break;
    const ssize_t n = ::recv(reader.fd(), buf, sizeof buf, 0);
    if (n <= 0) {
      ended = true;
      break;
    }
    received += static_cast<size_t>(n);
  }
  EXPECT_TRUE(ended) << "the connection stayed open";
  EXPECT_LT(received, kRequests * proto::kMaxRandom) << "every answer was sent after all";
  EXPECT_EQ(pooled.listKeys(keys), SAR_OK) << "the daemon no longer serves";
}

}  // namespace
}  // namespace vkey::test
