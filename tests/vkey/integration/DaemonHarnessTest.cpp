// The harness every C++ test and benchmark starts its vkeyd with: it reports a daemon
// that refuses to start at once, keeps what the daemon said, and ends the process.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "DaemonFixture.h"
#include "vkey/client/Connection.h"
#include "vkey/harness/DaemonHarness.h"

namespace vkey::test {
namespace {

namespace fs = std::filesystem;

harness::DaemonOptions optionsIn(const fs::path& root) {
  harness::DaemonOptions options;
  options.program = binDir() + "/vkeyd";
  options.socketPath = (root / "run" / "vkeyd.sock").string();
  options.stateDir = (root / "state").string();
  options.logPath = (root / "vkeyd.log").string();
  return options;
}

bool alive(pid_t pid) {
  return ::kill(pid, 0) == 0;
}

TEST(DaemonHarness, ARefusedStartEndsAtOnceWithTheDaemonsReasonInItsLog) {
  const harness::TempFolder root("vkey-harness");
  ASSERT_FALSE(root.path().empty());
  harness::DaemonOptions options = optionsIn(root.path());
  // A state folder that others may read is refused, never repaired.
  fs::create_directories(options.stateDir);
  ::chmod(options.stateDir.c_str(), 0755);

  // Far beyond the test's own time limit: only noticing the exit ends the wait.
  options.startLimit = std::chrono::hours(1);

  harness::Daemon daemon;
  EXPECT_FALSE(daemon.start(options));
  EXPECT_FALSE(daemon.running());
  EXPECT_NE(daemon.log().find("vkeyd: "), std::string::npos) << daemon.log();
  EXPECT_NE(daemon.log().find(options.stateDir), std::string::npos) << daemon.log();
}

TEST(DaemonHarness, AStartedDaemonServesUntilStoppedOrKilled) {
  for (const bool byKill : {false, true}) {
    SCOPED_TRACE(byKill ? "killed" : "stopped");
    const harness::TempFolder root("vkey-harness");
    ASSERT_FALSE(root.path().empty());
    const harness::DaemonOptions options = optionsIn(root.path());

    harness::Daemon daemon;
    ASSERT_TRUE(daemon.start(options)) << daemon.log();
    const pid_t pid = daemon.pid();
    client::ConnectError error;
    EXPECT_TRUE(client::Connection::open(options.socketPath, error).valid());

    if (byKill) {
      daemon.kill();
    } else {
      daemon.stop();
    }
    EXPECT_FALSE(daemon.running());
    EXPECT_FALSE(alive(pid)) << "the process was not waited for";
    EXPECT_FALSE(client::Connection::open(options.socketPath, error).valid());
  }
}

TEST(DaemonHarness, CpuSecondsOfAProcessAreReadAndAMissingOneIsNegative) {
  EXPECT_GE(harness::processCpuSeconds(::getpid()), 0.0);
  EXPECT_LT(harness::processCpuSeconds(-1), 0.0);
}

}  // namespace
}  // namespace vkey::test
