// One daemon per state folder, and folders vkeyd did not make are used only when
// they are private already: never changed, never followed through a link.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "DaemonFixture.h"
#include "DaemonOnce.h"
#include "vkey/protocol/StateFolderLock.h"
#include "vkey/protocol/UniqueFd.h"

namespace vkey::test {
namespace {

namespace fs = std::filesystem;

mode_t modeOf(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool present(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A folder with a mode of the test's choosing (mkdir alone obeys the umask).
fs::path folderWithMode(const fs::path& path, mode_t mode) {
  fs::create_directories(path);
  ::chmod(path.c_str(), mode);
  return path;
}

TEST_F(KeyFixture, ASecondDaemonOnTheSameStateFolderRefusesAndNamesTheFirst) {
  const fs::path other = processRoot() / "second-run" / "vkeyd.sock";
  const RunResult second =
      runOnce({binDir() + "/vkeyd", "--socket", other.string(), "--state-dir", stateDir.string()});
  EXPECT_EQ(second.exitCode, 1) << second.output;
  EXPECT_NE(
      second.output.find("the state folder " + stateDir.string() + " is in use by vkeyd (pid " +
                         std::to_string(daemon.pid()) + "), which serves " + socketPath()),
      std::string::npos)
      << second.output;
  EXPECT_FALSE(present(other)) << "the second daemon listened";
  std::vector<proto::KeyInfo> keys;
  EXPECT_EQ(client.listKeys(keys), SAR_OK) << "the first daemon stopped serving";
}

// A session that sees another default socket (no runtime folder) reaches the daemon
// that holds the keys: every change lands in the one state, none is rolled back.
TEST_F(KeyFixture, AClientOnAnotherSocketReachesTheDaemonThatHoldsTheKeys) {
  const std::string serial = firstSerial();
  const fs::path otherSocket = processRoot() / "other-session" / "vkeyd.sock";
  client::ClientOptions options;
  options.socketPath = otherSocket.string();
  options.stateDir = stateDir.string();
  options.daemonPath = binDir() + "/vkeyd";
  client::Client elsewhere(options);

  client::PublicKey made{};
  std::string words;
  {
    // The right PIN starts the count afresh, so it comes before the wrong ones.
    const UserLogin owner(elsewhere, serial);
    ASSERT_EQ(elsewhere.genKeyPair(serial, owner.id(), made, words), SAR_OK);
  }
  uint32_t left = 0;
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(client.verifyPin(serial, "000000", left), SAR_PIN_INCORRECT);
  EXPECT_EQ(elsewhere.verifyPin(serial, "000000", left), SAR_PIN_INCORRECT);
  EXPECT_EQ(left, 4u);
  EXPECT_FALSE(present(otherSocket)) << "a second daemon was started on the same keys";

  restartDaemon();
  client::PinInfo info;
  ASSERT_EQ(client.getPinInfo(serial, info), SAR_OK);
  EXPECT_EQ(info.remaining, 4u);
  client::PublicKey stored{};
  ASSERT_EQ(client.exportPublicKey(serial, stored), SAR_OK);
  EXPECT_EQ(stored, made) << "the words shown no longer match the key";
}

// A holder that does not answer is named, and no daemon is started beside it.
TEST(StateFolder, AClientNamesTheHolderThatDoesNotAnswer) {
  const fs::path state = folderWithMode(processRoot() / "held-state", 0700);
  proto::StateFolderLock lock;
  proto::StateHolder holder;
  std::string error;
  ASSERT_EQ(lock.take(state.string(), holder, error), proto::StateFolderLock::Outcome::Taken)
      << error;
  // The record is anyone's text: what it says is printed with its controls escaped.
  ASSERT_TRUE(lock.announce(::getpid(), "/nowhere/\x1b[2Jvkeyd.sock"));
  ASSERT_EQ(proto::stateFolderHolder(state.string())->pid, ::getpid());

  const fs::path socket = processRoot() / "held-run" / "vkeyd.sock";
  const RunResult status = runOnce({binDir() + "/vkey", "status"},
                                   {{"VKEY_SOCKET", socket.string()}, {"VKEY_STATE_DIR", state}});
  EXPECT_EQ(status.exitCode, 1) << status.output;
  EXPECT_NE(status.output.find("the keys in " + state.string() + " are held by vkeyd (pid " +
                               std::to_string(::getpid()) +
                               "), which does not answer at /nowhere/\\x1b[2Jvkeyd.sock; no "
                               "second daemon is started on them"),
            std::string::npos)
      << status.output;
  EXPECT_EQ(status.output.find('\x1b'), std::string::npos);
  EXPECT_FALSE(present(socket)) << "a daemon was started on a held state folder";
}

// A record in a folder that the daemon would not use itself (open to others, or
// another user's) sends no client anywhere: its socket might be anyone's.
TEST(StateFolder, AClientFollowsTheRecordOnlyInAPrivateFolder) {
  const fs::path run = folderWithMode(processRoot() / "decoy-run", 0700);
  const fs::path decoy = run / "decoy.sock";
  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, decoy.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener.get(), 4), 0);

  const fs::path state = folderWithMode(processRoot() / "open-state", 0755);
  proto::StateFolderLock lock;
  proto::StateHolder holder;
  std::string error;
  ASSERT_EQ(lock.take(state.string(), holder, error), proto::StateFolderLock::Outcome::Taken)
      << error;
  ASSERT_TRUE(lock.announce(::getpid(), decoy.string()));

  client::ClientOptions options;
  options.socketPath = (processRoot() / "open-state-run" / "vkeyd.sock").string();
  options.stateDir = state.string();
  options.startDaemon = false;
  const auto followed = [&] {
    client::Client client(options);
    client::ConnectError err;
    const bool connected = client.connect(err).valid();
    UniqueFd accepted(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    return connected || static_cast<bool>(accepted);
  };
  EXPECT_FALSE(followed()) << "followed a record in a folder open to others";
  ::chmod(state.c_str(), 0700);
  EXPECT_TRUE(followed()) << "the same record in a private folder is followed";
}

// Folders the daemon did not make: refused in words, and left exactly as they were.
TEST(StateFolder, FoldersThatAreNotPrivateAreRefusedAndLeftAlone) {
  const fs::path root = folderWithMode(processRoot() / "folders", 0700);
  const fs::path privateState = folderWithMode(root / "good-state", 0700);
  const fs::path privateRun = folderWithMode(root / "good-run", 0700);
  const fs::path shared = folderWithMode(root / "shared", 0755);
  std::ofstream(shared / "someone-elses.txt") << "kept";
  const fs::path sticky = folderWithMode(root / "sticky", 01777);
  const fs::path target = folderWithMode(root / "target", 0700);
  fs::create_directory_symlink(target, root / "link");

  struct Case {
    const char* what;
    fs::path socketFolder;
    fs::path stateFolder;
    fs::path named;  // the folder the message names
    std::string says;
    mode_t modeAfter;  // 0 for the link, which is checked by its target
  };
  const Case cases[] = {
      {"socket folder 0755", shared, privateState, shared, "is open to other users (mode 0755)",
       0755},
      {"socket folder 1777", sticky, privateState, sticky, "is open to other users (mode 1777)",
       01777},
      {"socket folder is a link", root / "link", privateState, root / "link",
       "is a symbolic link; vkeyd does not follow it", 0},
      {"state folder 0755", privateRun, shared, shared, "is open to other users (mode 0755)", 0755},
      {"state folder is a link", privateRun, root / "link", root / "link",
       "is a symbolic link; vkeyd does not follow it", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path socket = c.socketFolder / "vkeyd.sock";
    const RunResult run = runOnce(
        {binDir() + "/vkeyd", "--socket", socket.string(), "--state-dir", c.stateFolder.string()});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const std::string role = c.named == c.socketFolder ? "the socket folder " : "the state folder ";
    EXPECT_NE(run.output.find(role + c.named.string() + " " + c.says), std::string::npos)
        << run.output;
    if (c.modeAfter != 0) {
      EXPECT_EQ(modeOf(c.named), c.modeAfter);
    }
    EXPECT_FALSE(present(socket));
  }
  EXPECT_EQ(modeOf(target), 0700u);
  EXPECT_TRUE(fs::is_empty(target)) << "vkeyd wrote through the link";
  EXPECT_TRUE(present(shared / "someone-elses.txt"));

  // Folders it makes itself are private, whatever the umask lets through.
  const fs::path madeRun = root / "made" / "run";
  const fs::path madeState = root / "made" / "state";
  OwnDaemon daemon;
  ASSERT_TRUE(daemon.start((madeRun / "vkeyd.sock").string(), madeState.string()));
  EXPECT_EQ(modeOf(madeRun), 0700u);
  EXPECT_EQ(modeOf(madeState), 0700u);
}

// Another user made the default socket folder first: the daemon and the vkey command
// both say so, rather than failing in silence.
TEST(StateFolder, ASocketFolderOfAnotherUserIsNamedAsSuch) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a folder of another user";
  const fs::path squatted = folderWithMode(processRoot() / "squatted", 0700);
  ASSERT_EQ(::chown(squatted.c_str(), 65534, 65534), 0);
  const fs::path socket = squatted / "vkeyd.sock";
  const fs::path state = processRoot() / "squat-state";
  const std::string says =
      "the socket folder " + squatted.string() + " belongs to another user (uid 65534)";

  const RunResult daemonRun =
      runOnce({binDir() + "/vkeyd", "--socket", socket.string(), "--state-dir", state.string()});
  EXPECT_EQ(daemonRun.exitCode, 1);
  EXPECT_NE(daemonRun.output.find(says), std::string::npos) << daemonRun.output;

  const RunResult status = runOnce({binDir() + "/vkey", "status"},
                                   {{"VKEY_SOCKET", socket.string()}, {"VKEY_STATE_DIR", state}});
  EXPECT_EQ(status.exitCode, 1);
  EXPECT_NE(status.output.find(says), std::string::npos) << status.output;
  EXPECT_FALSE(present(socket));
}

}  // namespace
}  // namespace vkey::test
