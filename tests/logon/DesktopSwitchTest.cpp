// Desktop switching against a scripted login manager on a private system bus.
// IsDefaultDesktopBlocked keeps what its first call found for the whole process, so
// each of its cases runs in a child process of its own.
#include "MorvaneToolForWBF/logon/DesktopSwitch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/base/LastError.h"
#include "platform/system/Desktop.h"
#include "tests/system/MockBus.h"

namespace systemtest {
namespace {

using namespace platform;

constexpr const char* kLogindName = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";
constexpr const char* kSessionPath = "/org/freedesktop/login1/session/c7";
constexpr const char* kSessionInterface = "org.freedesktop.login1.Session";

// Runs `body` in a forked child and returns its exit code (-1 when it did not exit).
template <typename Body>
int InChild(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A blocked desktop as the child's exit code: 1 blocked, 0 not.
int BlockedInChild() {
  return InChild([] { return IsDefaultDesktopBlocked() ? 1 : 0; });
}

bool SetLockedOn(sd_bus* bus, bool locked) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  const int rc = sd_bus_call_method(bus, kLogindName, kSessionPath, kSessionInterface,
                                    "SetLockedHint", &error, nullptr, "b", locked ? 1 : 0);
  sd_bus_error_free(&error);
  return rc >= 0;
}

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The runner's own session must not leak in.
    ::unsetenv("XDG_SESSION_ID");
    mock = std::make_unique<MockBus>("logind", kLogindName);
    ASSERT_TRUE(mock->ok()) << "no private bus with the logind mock";
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", mock->address().c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    ::unsetenv("XDG_SESSION_ID");
    mock.reset();
  }

  // Session c7 of this user on seat0, active and unlocked.
  void AddSession() {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int rc = sd_bus_call_method(
        mock->bus(), kLogindName, kLogindPath, "org.freedesktop.DBus.Mock", "AddSession", &error,
        nullptr, "ssusb", "c7", "seat0", static_cast<uint32_t>(::getuid()), "tester", 1);
    sd_bus_error_free(&error);
    ASSERT_GE(rc, 0);
  }
  // logind finds the session from this process's pid.
  void SessionByPid() {
    ASSERT_TRUE(mock->AddMethod(kLogindPath, kLogindManager, "GetSessionByPID", "u", "o",
                                (std::string("ret = '") + kSessionPath + "'").c_str()));
  }
  void SetLocked(bool locked) { ASSERT_TRUE(SetLockedOn(mock->bus(), locked)); }
  void SetActive(bool active) {
    ASSERT_TRUE(mock->SetBoolProperty(kSessionPath, kSessionInterface, "Active", active));
  }

  std::unique_ptr<MockBus> mock;
};

TEST_F(DesktopTest, LockedOrInactiveSessionBlocksTheSwitch) {
  AddSession();
  SessionByPid();
  EXPECT_EQ(BlockedInChild(), 0);
  SetLocked(true);
  EXPECT_EQ(BlockedInChild(), 1);
  SetLocked(false);
  EXPECT_EQ(BlockedInChild(), 0);
  SetActive(false);
  EXPECT_EQ(BlockedInChild(), 1);
}

TEST_F(DesktopTest, LaterCallsFollowTheLockState) {
  AddSession();
  SessionByPid();
  // One process: the module found at the first call serves every later one. The child
  // drives the mock over a connection of its own (a bus connection does not cross fork).
  EXPECT_EQ(InChild([&] {
              sd_bus* bus = nullptr;
              if (sd_bus_new(&bus) < 0 || sd_bus_set_address(bus, mock->address().c_str()) < 0 ||
                  sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0) {
                return 8;
              }
              int code = IsDefaultDesktopBlocked() ? 1 : 0;
              if (!SetLockedOn(bus, true)) return 8;
              code |= IsDefaultDesktopBlocked() ? 0 : 2;
              if (!SetLockedOn(bus, false)) return 8;
              code |= IsDefaultDesktopBlocked() ? 4 : 0;
              sd_bus_flush_close_unref(bus);
              return code;
            }),
            0);
}

TEST_F(DesktopTest, SessionFoundThroughTheEnvironmentOrTheUsersDisplay) {
  AddSession();  // no GetSessionByPID on this login manager
  SetLocked(true);
  ::setenv("XDG_SESSION_ID", "c7", 1);
  EXPECT_EQ(BlockedInChild(), 1);

  ::setenv("XDG_SESSION_ID", "nosuch", 1);  // names no session: the display session counts
  const std::string code = std::string("objects['/org/freedesktop/login1/user/") +
                           std::to_string(::getuid()) +
                           "'].Set('org.freedesktop.login1.User', 'Display', "
                           "('c7', dbus.ObjectPath('" +
                           kSessionPath + "')))";
  ASSERT_TRUE(
      mock->AddMethod(kLogindPath, kLogindManager, "PointDisplayAtSession", "", "", code.c_str()));
  // The template's GetUser cannot format its uid argument; this one can.
  ASSERT_TRUE(mock->AddMethod(kLogindPath, kLogindManager, "GetUser", "u", "o",
                              "ret = '/org/freedesktop/login1/user/%d' % args[0]"));
  sd_bus_error error = SD_BUS_ERROR_NULL;
  ASSERT_GE(sd_bus_call_method(mock->bus(), kLogindName, kLogindPath, kLogindManager,
                               "PointDisplayAtSession", &error, nullptr, ""),
            0);
  sd_bus_error_free(&error);
  EXPECT_EQ(BlockedInChild(), 1);
}

TEST_F(DesktopTest, UnreadableSessionStateCountsAsUsableAndIsSaidOnce) {
  AddSession();
  SessionByPid();
  SetLocked(true);
  // The session is found while logind answers and reads as locked; then logind goes
  // away (a restart) and its state can no longer be read. This process's first such
  // read: the note is written once per process.
  HDESK desktop = OpenDesktopA("Default", 0, 0, DESKTOP_SWITCHDESKTOP);
  ASSERT_NE(desktop, nullptr);
  EXPECT_FALSE(SwitchDesktop(desktop));
  mock->StopMock();
  ::testing::internal::CaptureStderr();
  const BOOL first = SwitchDesktop(desktop);
  const BOOL second = SwitchDesktop(desktop);
  const std::string said = ::testing::internal::GetCapturedStderr();
  CloseDesktop(desktop);
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("lock state"), std::string::npos) << said;
}

TEST_F(DesktopTest, NoLoginSessionNeverBlocks) {
  // logind answers but knows no session of this process or user.
  EXPECT_EQ(BlockedInChild(), 0);
  EXPECT_EQ(InChild([] {
              HDESK desktop = OpenDesktopA("Default", 0, 0, DESKTOP_SWITCHDESKTOP);
              if (desktop == nullptr) return 1;
              const BOOL switched = SwitchDesktop(desktop);
              return (switched ? 0 : 2) | (CloseDesktop(desktop) ? 0 : 4);
            }),
            0);
}

TEST_F(DesktopTest, WithoutLogindTheModuleIsUnavailable) {
  mock->StopMock();
  EXPECT_EQ(InChild([] { return LoadDesktopModule() ? 1 : 0; }), 0);
  EXPECT_EQ(BlockedInChild(), 0);
}

TEST(DesktopNoBus, NoSystemBusMeansUnavailable) {
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus", 1);
  EXPECT_EQ(InChild([] { return LoadDesktopModule() ? 1 : 0; }), 0);
  EXPECT_EQ(BlockedInChild(), 0);
  ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

TEST(DesktopCalls, OnlyDefaultOpensAndHandlesAreChecked) {
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus", 1);
  EXPECT_EQ(OpenDesktopA("Winlogon", 0, 0, DESKTOP_SWITCHDESKTOP), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  HDESK desktop = OpenDesktopA("Default", 0, 0, DESKTOP_SWITCHDESKTOP);
  ASSERT_NE(desktop, nullptr);
  ASSERT_TRUE(CloseDesktop(desktop));
  EXPECT_FALSE(SwitchDesktop(desktop));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CloseDesktop(desktop));

  auto module = LoadDesktopModule();
  EXPECT_EQ(module, nullptr);
  ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

}  // namespace
}  // namespace systemtest
