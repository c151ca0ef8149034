// A session that the login manager reports as locked while the authentication window
// matches. The desktop check keeps what its first call found for the whole process, so
// this test runs in a program of its own.
#include <gtest/gtest.h>

#include "LogonFixture.h"
#include "tests/system/MockBus.h"

namespace logontest {
namespace {

class LogonDesktop : public LogonFixture {
 protected:
  void SetUp() override {
    LogonFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(session->Connect(), SAR_OK);
  }
};

constexpr const char* kLogindName = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kSessionPath = "/org/freedesktop/login1/session/c7";
constexpr const char* kSessionInterface = "org.freedesktop.login1.Session";

bool SetLocked(sd_bus* bus, bool locked) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  const int rc = sd_bus_call_method(bus, kLogindName, kSessionPath, kSessionInterface,
                                    "SetLockedHint", &error, nullptr, "b", locked ? 1 : 0);
  sd_bus_error_free(&error);
  return rc >= 0;
}

TEST_F(LogonDesktop, LockedSessionEndsFingerprintModeWithTwo) {
  // A login manager that knows this process's session c7, active and unlocked.
  systemtest::MockBus logind("logind", kLogindName);
  ASSERT_TRUE(logind.ok()) << "no private bus with the logind mock";
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", logind.address().c_str(), 1);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  ASSERT_GE(sd_bus_call_method(logind.bus(), kLogindName, kLogindPath, "org.freedesktop.DBus.Mock",
                               "AddSession", &error, nullptr, "ssusb", "c7", "seat0",
                               static_cast<uint32_t>(::getuid()), "tester", 1),
            0);
  sd_bus_error_free(&error);
  ASSERT_TRUE(logind.AddMethod(kLogindPath, "org.freedesktop.login1.Manager", "GetSessionByPID",
                               "u", "o", (std::string("ret = '") + kSessionPath + "'").c_str()));

  bool openWhileUnlocked = false, closedWhenLocked = false;
  const UINT result = RunWindow([&](CLogonWin& w) {
    ChordF(w);
    // Several passes of the worker go by on an unlocked session.
    openWhileUnlocked =
        !apptest::SettleUntil([&] { return w.IsClosed(); }, std::chrono::milliseconds(700));
    ASSERT_TRUE(SetLocked(logind.bus(), true));
    closedWhenLocked = apptest::SettleUntil([&] { return w.IsClosed(); }, std::chrono::seconds(5));
  });
  EXPECT_TRUE(openWhileUnlocked);
  EXPECT_TRUE(closedWhenLocked);
  EXPECT_EQ(result, IDCANCEL);

  // Password mode does not look at the desktop.
  bool openInPasswordMode = false;
  const UINT passwordResult = RunWindow([&](CLogonWin& w) {
    openInPasswordMode =
        !apptest::SettleUntil([&] { return w.IsClosed(); }, std::chrono::milliseconds(400));
  });
  EXPECT_TRUE(openInPasswordMode);
  EXPECT_EQ(passwordResult, kStillOpen);
  ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

}  // namespace
}  // namespace logontest
