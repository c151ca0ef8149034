// What one neighbour can do to the daemon: run it out of descriptors, hold many
// connections, leave them idle; and what it cannot: read the daemon's memory.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "DaemonFixture.h"
#include "DaemonOnce.h"
#include "vkey/daemon/SocketServer.h"
#include "vkey/protocol/Frame.h"
#include "vkey/protocol/Wire.h"

namespace vkey::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

client::ClientOptions optionsFor(const fs::path& socket, const fs::path& state) {
  client::ClientOptions options;
  options.socketPath = socket.string();
  options.stateDir = state.string();
  options.startDaemon = false;
  return options;
}

// True when the daemon ends the connection (within a few seconds) without a word.
bool closedByDaemon(const client::Connection& conn) {
  pollfd p{conn.fd(), POLLIN, 0};
  if (::poll(&p, 1, 3000) != 1) return false;
  char c;
  return ::recv(conn.fd(), &c, 1, 0) == 0;
}

// The daemon's CPU use over one second of wall time, in seconds.
double cpuOverASecond(pid_t pid) {
  const double before = cpuSeconds(pid);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  return cpuSeconds(pid) - before;
}

TEST(DaemonLimits, OutOfDescriptorsTheDaemonWaitsAndThenServesAgain) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitizer's runtime needs descriptors and memory of its own for every thread it
  // starts; at 40 descriptors its own thread start fails, and its CPU is not the loop's.
  GTEST_SKIP() << "measures the daemon itself, not under a sanitizer's runtime";
#endif
  const fs::path root = processRoot() / "fd-flood";
  const fs::path socket = root / "run" / "vkeyd.sock";
  OwnDaemon daemon;
  ASSERT_TRUE(daemon.start(socket.string(), (root / "state").string(), {}, 40));

  std::vector<client::Connection> flood;
  for (int i = 0; i < 60; ++i) {
    client::ConnectError err;
    client::Connection conn =
        client::Connection::open(socket.string(), err, std::chrono::milliseconds(500));
    if (conn.valid()) flood.push_back(std::move(conn));
  }
  ASSERT_GE(flood.size(), 50u) << "the flood must be more than 40 descriptors hold";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LT(cpuOverASecond(daemon.pid()), 0.05) << "the accept loop spins";

  flood.clear();
  client::Client after(optionsFor(socket, root / "state"));
  bool served = false;
  for (const auto deadline = Clock::now() + std::chrono::seconds(5);
       !served && Clock::now() < deadline;) {
    std::vector<proto::KeyInfo> keys;
    served = after.listKeys(keys) == SAR_OK;
    if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(served) << "the daemon does not serve again after the flood";
  EXPECT_LT(cpuOverASecond(daemon.pid()), 0.05) << "the daemon is not idle after the flood";
}

TEST_F(KeyFixture, OneProcessCanHoldOnlyPartOfTheConnections) {
  const daemon::CallerRegistry::Limits limits;
  std::vector<client::Connection> held;
  for (size_t i = 0; i < limits.perProcess; ++i) {
    client::ConnectError err;
    held.push_back(client::Connection::open(socketPath(), err));
    ASSERT_TRUE(held.back().valid());
    ASSERT_TRUE(
        held.back().call(proto::Op::ListKeys, {}, std::chrono::milliseconds(3000)).delivered)
        << "connection " << i;
  }
  client::ConnectError err;
  client::Connection extra = client::Connection::open(socketPath(), err);
  ASSERT_TRUE(extra.valid());
  EXPECT_TRUE(closedByDaemon(extra)) << "one process was given more than its share";

  const CommandResult status = runVkey({"status"});
  EXPECT_EQ(status.exitCode, 0) << "another process was shut out: " << status.out;

  // Letting go of one makes room for one again.
  held.pop_back();
  bool servedAgain = false;
  for (const auto deadline = Clock::now() + std::chrono::seconds(3);
       !servedAgain && Clock::now() < deadline;) {
    client::Connection again = client::Connection::open(socketPath(), err);
    servedAgain = again.valid() &&
                  again.call(proto::Op::ListKeys, {}, std::chrono::milliseconds(3000)).delivered;
  }
  EXPECT_TRUE(servedAgain);
}

TEST(DaemonLimits, AnIdleConnectionIsClosedButACallWaitingForATouchIsNot) {
  const fs::path root = processRoot() / "idle";
  const fs::path socket = root / "run" / "vkeyd.sock";
  OwnDaemon daemon;
  // Shorter than a call's wait for a touch (250 ms).
  ASSERT_TRUE(daemon.start(socket.string(), (root / "state").string(), {"--idle-limit-ms", "100"}));
  client::Client pooled(optionsFor(socket, root / "state"));
  std::vector<proto::KeyInfo> keys;
  ASSERT_EQ(pooled.listKeys(keys), SAR_OK);
  ASSERT_FALSE(keys.empty());

  client::ConnectError err;
  client::Connection idle = client::Connection::open(socket.string(), err);
  ASSERT_TRUE(idle.valid());
  EXPECT_TRUE(closedByDaemon(idle));

  client::Connection waiting = client::Connection::open(socket.string(), err);
  ASSERT_TRUE(waiting.valid());
  proto::Writer w;
  w.str(keys.front().serial);
  const client::Reply match =
      waiting.call(proto::Op::FpMatch, w.data(), std::chrono::milliseconds(3000));
  ASSERT_TRUE(match.delivered) << "a call waiting for a touch was cut off";
  EXPECT_EQ(match.code, static_cast<uint32_t>(FP_ERR_NO_FINGER));

  // The pool's connection was closed meanwhile; the next call must not fail for it.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(pooled.listKeys(keys), SAR_OK);
}

// A non-dumpable process's files under /proc belong to root, not to its user: no
// process of that user may read its memory, and it leaves no core dump.
TEST(DaemonHardening, TheDaemonMakesItselfNonDumpable) {
  const bool asRoot = ::geteuid() == 0;
  char tmpl[] = "/tmp/vkey-dump-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const fs::path root = tmpl;
  // As root the daemon runs as nobody, whose files would otherwise be its own.
  const int user = asRoot ? 65534 : -1;
  if (asRoot) {
    ASSERT_EQ(::chown(root.c_str(), 65534, 65534), 0);
  }
  {
    OwnDaemon daemon;
    ASSERT_TRUE(daemon.start((root / "run" / "vkeyd.sock").string(), (root / "state").string(), {},
                             0, user));
    struct stat st {};
    ASSERT_EQ(::stat(("/proc/" + std::to_string(daemon.pid()) + "/environ").c_str(), &st), 0);
    const uid_t daemonUser = asRoot ? 65534 : ::geteuid();
    EXPECT_NE(st.st_uid, daemonUser) << "vkeyd is dumpable";
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
}  // namespace vkey::test
