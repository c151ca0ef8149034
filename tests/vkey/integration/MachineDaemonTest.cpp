// The machine-wide daemon (vkeyd --system), started by root in a test folder: it runs
// as the account nobody, keeps the keys in a folder no user can read, and serves root,
// a group of users and a group of administrators, each what it may do. The callers are
// child processes of this test under made-up uids and groups, told apart by the
// kernel's credentials alone.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "DaemonFixture.h"
#include "vkey/core/KeyCodes.h"
#include "vkey/protocol/Paths.h"

namespace vkey::test {
namespace {

namespace fs = std::filesystem;

constexpr gid_t kUsersGroup = 4242001;
constexpr gid_t kAdminGroup = 4242002;

struct Account {
  const char* role;
  uid_t uid;
  std::vector<gid_t> groups;
};
const Account kRoot{"root", 0, {}};
const Account kUser{"user", 4242101, {kUsersGroup}};
const Account kAdmin{"admin", 4242102, {kAdminGroup}};
const Account kOther{"other", 4242103, {}};

std::string sidOf(uid_t uid) {
  return "S-1-22-1-" + std::to_string(uid);
}

// What a child process saw, as name=value lines.
using Report = std::map<std::string, std::string>;

// Runs body in a child process as the account (its uid as its gid, its groups as the
// supplementary ones) and returns what it reported.
Report runAs(const Account& who, const std::function<void(Report&)>& body) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {{"error", "pipe"}};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    Report report;
    if (who.uid != 0 && (::setgroups(who.groups.size(), who.groups.data()) != 0 ||
                         ::setresgid(who.uid, who.uid, who.uid) != 0 ||
                         ::setresuid(who.uid, who.uid, who.uid) != 0)) {
      report["error"] = "cannot become uid " + std::to_string(who.uid);
    } else {
      body(report);
    }
    std::string text;
    for (const auto& [name, value] : report) text += name + "=" + value + "\n";
    [[maybe_unused]] const ssize_t n = ::write(fds[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string text;
  char buf[1024];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
  Report report;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) report[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return report;
}

// Whether this process may become every uid the test uses (root in a user namespace
// may not have them mapped).
bool canBecome(const std::vector<uid_t>& uids) {
  for (const uid_t uid : uids) {
    const pid_t pid = ::fork();
    if (pid == 0)
      ::_exit(::setresgid(uid, uid, uid) == 0 && ::setresuid(uid, uid, uid) == 0 ? 0 : 1);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      return false;
    }
  }
  return true;
}

std::string hex(uint32_t code) {
  std::ostringstream out;
  out << std::hex << code;
  return out.str();
}

class MachineDaemonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) {
      GTEST_SKIP() << "starting vkeyd --system as its service account needs root";
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no account nobody to run the daemon as";
    nobodyUid = nobody->pw_uid;
    if (!canBecome({nobodyUid, kUser.uid, kAdmin.uid, kOther.uid})) {
      GTEST_SKIP() << "this root cannot take the test's uids (a user namespace?)";
    }
    // The account must reach what it runs, wherever the build lives (a clone in
    // /root is not open to it): the daemon runs from a copy in the test's folder.
    ASSERT_FALSE(root.path().empty());
    ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
    const fs::path bin = fs::path(root.path()) / "bin";
    fs::create_directory(bin);
    ::chmod(bin.c_str(), 0755);
    fs::copy_file(binDir() + "/vkeyd", bin / "vkeyd");
    ::chmod((bin / "vkeyd").c_str(), 0755);

    socket = root.path() + "/run/vkeyd.sock";
    stateDir = root.path() + "/state";
    harness::DaemonOptions options;
    options.program = (bin / "vkeyd").string();
    options.socketPath = socket;
    options.stateDir = stateDir;
    options.extraArgs = {"--system",
                         "--service-user",
                         "nobody",
                         "--users-group",
                         std::to_string(kUsersGroup),
                         "--admin-group",
                         std::to_string(kAdminGroup)};
    options.logPath = root.path() + "/vkeyd.log";
    ASSERT_TRUE(daemon.start(options)) << daemon.log();
  }

  // A client of this process, which runs as root.
  client::ClientOptions rootOptions() const {
    client::ClientOptions options;
    options.socketPath = socket;
    options.startDaemon = false;
    return options;
  }

  // The client a program of that account gets by default: the machine's daemon when
  // it is served there, and never a daemon of its own started.
  void useMachineSocket() const {
    ::unsetenv("VKEY_SOCKET");
    ::setenv("VKEY_MACHINE_SOCKET", socket.c_str(), 1);
  }

  harness::TempFolder root{"vkey-machine"};
  harness::Daemon daemon;
  std::string socket;
  std::string stateDir;
  uid_t nobodyUid = 0;
};

TEST_F(MachineDaemonTest, EachCallerGetsWhatItsGroupAllowsAndNoUserReadsTheKeys) {
  // The daemon is nobody's process, and its state folder nobody's alone.
  std::ifstream procStatus("/proc/" + std::to_string(daemon.pid()) + "/status");
  std::string line, uids;
  while (std::getline(procStatus, line)) {
    if (line.rfind("Uid:", 0) == 0) uids = line;
  }
  const std::string n = std::to_string(nobodyUid);
  EXPECT_EQ(uids, "Uid:\t" + n + "\t" + n + "\t" + n + "\t" + n);
  struct stat st {};
  ASSERT_EQ(::stat(stateDir.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, nobodyUid);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  client::Client rootClient(rootOptions());
  const std::string serial = [&] {
    std::vector<proto::KeyInfo> keys;
    EXPECT_EQ(rootClient.listKeys(keys), SAR_OK) << daemon.log();
    return keys.empty() ? std::string() : keys.front().serial;
  }();
  ASSERT_EQ(rootClient.touch(serial, "thumb", false), SAR_OK);

  // Each account: whether its default client finds the machine's daemon, the status on
  // the token side and on the control side (with the finger seen there), a finger
  // placed, and whether it can list the keys' folder.
  const auto observe = [&](const Account& who) {
    return runAs(who, [&](Report& r) {
      useMachineSocket();
      client::ClientOptions options;
      options.startDaemon = false;
      client::Client client(options);
      r["machine"] = client.machineDaemon() ? "yes" : "no";
      client::ClientOptions direct;
      direct.socketPath = socket;
      direct.startDaemon = false;
      client::Client machine(direct);
      std::vector<proto::KeyStatus> keys;
      r["status"] = hex(machine.status(keys));
      r["tokenFinger"] = keys.empty() ? "-" : keys[0].fingerOnSensor;
      keys.clear();
      r["controlStatus"] = hex(machine.controlStatus(keys));
      r["controlFinger"] = keys.empty() ? "-" : keys[0].fingerOnSensor;
      r["touch"] = hex(machine.touch(serial, "little", false));
      r["stateFolder"] = ::access(stateDir.c_str(), R_OK) == 0 ? "readable" : "refused";
    });
  };
  const std::string ok = hex(SAR_OK), none = hex(client::kNoDaemon);
  struct Expected {
    const Account& who;
    Report report;
  };
  const std::vector<Expected> table = {
      {kOther,
       {{"machine", "no"},
        {"status", none},
        {"tokenFinger", "-"},
        {"controlStatus", none},
        {"controlFinger", "-"},
        {"touch", none},
        {"stateFolder", "refused"}}},
      {kUser,
       {{"machine", "yes"},
        {"status", ok},
        {"tokenFinger", ""},
        {"controlStatus", none},
        {"controlFinger", "-"},
        {"touch", none},
        {"stateFolder", "refused"}}},
      // The administrator's touch replaces the finger; root's comes last.
      {kAdmin,
       {{"machine", "yes"},
        {"status", ok},
        {"tokenFinger", ""},
        {"controlStatus", ok},
        {"controlFinger", "thumb"},
        {"touch", ok},
        {"stateFolder", "refused"}}},
      {kRoot,
       {{"machine", "yes"},
        {"status", ok},
        {"tokenFinger", ""},
        {"controlStatus", ok},
        {"controlFinger", "little"},
        {"touch", ok},
        {"stateFolder", "readable"}}},
  };
  for (const Expected& e : table) {
    SCOPED_TRACE(e.who.role);
    EXPECT_EQ(observe(e.who), e.report);
  }
}

TEST_F(MachineDaemonTest, ALoginTemplateBelongsToTheUidThatEnrolledIt) {
  client::Client rootClient(rootOptions());
  std::string serial;
  // One capture per template, so a finger that root places serves a whole enrolment.
  ASSERT_EQ(rootClient.createKey(0, 0, 1, serial), SAR_OK) << daemon.log();
  ASSERT_EQ(rootClient.touch(serial, "index", false), SAR_OK);

  const Report user = runAs(kUser, [&](Report& r) {
    useMachineSocket();
    client::ClientOptions options;
    options.startDaemon = false;
    client::Client client(options);
    // A change of login templates needs the user state, as everywhere.
    const UserLogin login(client, serial);
    r["login"] = hex(login.result());
    std::vector<uint8_t> subFactors;
    r["beginAsOther"] = hex(client.enrollBegin(serial, sidOf(kOther.uid), 1));
    r["begin"] = hex(client.enrollBegin(serial, "", 1));
    uint32_t reject = 0;
    r["capture"] = hex(client.enrollCapture(serial, reject));
    r["commit"] = hex(client.enrollCommit(serial));
    r["enumOther"] = hex(client.enumEnrollments(serial, sidOf(kOther.uid), subFactors));
    r["deleteOther"] = hex(client.deleteTemplate(serial, sidOf(kOther.uid), 0xFF));
    subFactors.clear();
    r["enumOwn"] = hex(client.enumEnrollments(serial, sidOf(kUser.uid), subFactors));
    r["ownCount"] = std::to_string(subFactors.size());
  });
  const std::string ok = hex(kWinBioOk), denied = hex(kWinBioAccessDenied);
  EXPECT_EQ(user, (Report{{"login", hex(SAR_OK)},
                          {"beginAsOther", denied},
                          {"begin", ok},
                          {"capture", ok},
                          {"commit", ok},
                          {"enumOther", denied},
                          {"deleteOther", denied},
                          {"enumOwn", ok},
                          {"ownCount", "1"}}));

  std::vector<proto::KeyStatus> keys;
  ASSERT_EQ(rootClient.status(keys), SAR_OK);
  std::string owner;
  for (const proto::KeyStatus& k : keys) {
    if (k.key.serial == serial && k.fp.records.size() == 1) owner = k.fp.records[0].owner;
  }
  EXPECT_EQ(owner, sidOf(kUser.uid));
  // Root names anyone.
  std::vector<uint8_t> subFactors;
  EXPECT_EQ(rootClient.enumEnrollments(serial, sidOf(kUser.uid), subFactors), kWinBioOk);
  EXPECT_EQ(subFactors, std::vector<uint8_t>{1});
}

}  // namespace
}  // namespace vkey::test
