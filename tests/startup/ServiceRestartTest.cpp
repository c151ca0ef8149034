// The biometric service restart against a scripted service manager. The wait before
// each poll is replaced by a step that may change the unit's state, so every case runs
// the same way whatever the machine's speed.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "MorvaneToolForWBF/startup/ServiceRestart.h"
#include "tests/system/SystemdMock.h"

namespace systemtest {
namespace {

// The restart's whole stderr is compared with these lines byte for byte, newlines included.
constexpr const char* kRunning = "[tn_tool]status is SERVICE_RUNNING.\n";
constexpr const char* kStopSleep = "[tn_tool]stop sleep.\n";
constexpr const char* kStopped = "[tn_tool]status is SERVICE_STOPPED.\n";
constexpr const char* kStartSleep = "[tn_tool]start sleep.\n";
constexpr const char* kIsRunning = "[tn_tool]WinBio is Running.\n";
constexpr const char* kStartFailed = "[tn_tool]StartService failed.\n";
constexpr const char* kControlFailed = "[tn_tool]ControlService failed.\n";

// A poll loop writes one sleep line per wait, so `times` is also the number of waits a case
// expects.
std::string Repeat(const char* line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line;
  return out;
}

// The cases fill this struct by position, so a field added or moved here shifts the values in
// every one of them.
struct RestartCase {
  const char* name;
  const char* initialState;
  // A case that must not stop the unit puts a refusing StopUnit here. A stray call would then add
  // the ControlService line and fail the comparison.
  std::string stopUnit;   // python for StopUnit; empty keeps the template's
  std::string startUnit;  // python for StartUnit; empty keeps the template's
  // Before the poll after wait number N (counted over the whole run): the unit's new
  // ActiveState, or "remove" to take the unit off the bus.
  std::map<int, const char*> atWait;
  // All of stderr in order, so an extra line fails the case just as a missing one does.
  std::string expectedLines;
  bool expectedResult;
};

// googletest finds this overload by argument type and prints the case's name on a failure, in
// place of the struct's raw bytes.
void PrintTo(const RestartCase& c, std::ostream* os) {
  *os << c.name;
}

// SystemdFixture is already a test fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ServiceRestartTest : public SystemdFixture,
                           public ::testing::WithParamInterface<RestartCase> {
 protected:
  void TearDown() override {
    // The hook refers to locals of the test body and to the mock, so it is cleared before the
    // fixture goes down. TearDown also runs when the body ended early on a failed ASSERT.
    SetServicePollWaitForTest(nullptr);
    SystemdFixture::TearDown();
  }
};

TEST_P(ServiceRestartTest, WritesTheLinesAndResult) {
  const RestartCase& c = GetParam();
  AddVkeydUnit(c.initialState);
  // Overrides go in before the restart runs; a case with an empty string leaves the mock's own
  // method in place.
  if (!c.stopUnit.empty()) OverrideManagerMethod("StopUnit", c.stopUnit);
  if (!c.startUnit.empty()) OverrideManagerMethod("StartUnit", c.startUnit);

  int waits = 0;
  std::vector<std::chrono::milliseconds> asked;
  // Runs in place of each sleep, and one counter spans the stop and start loops.
  // RunningStopsThenStarts shows it: waits 1 to 3 belong to the stop, the third sets "inactive",
  // waits 4 and 5 belong to the start, and the fifth sets "active". That gives three stop lines
  // and two start lines.
  SetServicePollWaitForTest([&](std::chrono::milliseconds wait) {
    asked.push_back(wait);
    // The count goes up before the lookup, so the first wait is number 1 and a key of 0 would
    // never match.
    auto it = c.atWait.find(++waits);
    // A wait without an entry leaves the unit as it is, which is how the cases that run out of
    // polls keep their state.
    if (it == c.atWait.end()) return;
    if (std::string(it->second) == "remove") {
      // With the object gone the next state query fails, which is different from a unit that reads
      // as stopped.
      EXPECT_TRUE(mock->CallWithString(kManagerPath, "org.freedesktop.DBus.Mock", "RemoveObject",
                                       kVkeydUnitPath));
    } else {
      SetActiveState(it->second);
    }
  });

  // Capture starts after the mock is set up, so only what is written during the restart is
  // compared.
  testing::internal::CaptureStderr();
  const bool result = RestartBiometricService();
  const std::string lines = testing::internal::GetCapturedStderr();

  EXPECT_EQ(lines, c.expectedLines);
  EXPECT_EQ(result, c.expectedResult);
  // Cases that end before any wait, such as StopRefused, leave `asked` empty and pass here; their
  // lines already show that no poll took place.
  for (auto wait : asked) EXPECT_EQ(wait, std::chrono::milliseconds(200));
}

// Each loop gives up after ten polls. A stop that runs out still leads to a start attempt, which
// fails although the mock refuses nothing, because the unit is not stopped. A start that runs out
// returns false with no closing line. A unit found activating or deactivating is neither stopped
// nor waited for: StartService fails at once. The number in "QueryServiceStatus failed" tells the
// phase: 2 while stopping, 3 while starting. In QueryFailsWhileStopping wait 2 removes the unit,
// so two stop lines come before the failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceRestartTest,
    ::testing::Values(RestartCase{"RunningStopsThenStarts",
                                  "active",
                                  MoveUnitTo("deactivating"),
                                  MoveUnitTo("activating"),
                                  {{3, "inactive"}, {5, "active"}},
                                  std::string(kRunning) + Repeat(kStopSleep, 3) + kStopped +
                                      Repeat(kStartSleep, 2) + kIsRunning,
                                  true},
                      RestartCase{"StoppedIsOnlyStarted",
                                  "inactive",
                                  RefuseJob("test.StopCalled"),
                                  "",
                                  {},
                                  std::string(kStartSleep) + kIsRunning,
                                  true},
                      RestartCase{"FailedCountsAsStopped",
                                  "failed",
                                  RefuseJob("test.StopCalled"),
                                  "",
                                  {},
                                  std::string(kStartSleep) + kIsRunning,
                                  true},
                      RestartCase{"NeverStopsThenStartRefused",
                                  "active",
                                  MoveUnitTo("active"),
                                  "",
                                  {},
                                  std::string(kRunning) + Repeat(kStopSleep, 10) + kStartFailed,
                                  false},
                      RestartCase{"StillStoppingAfterTenPolls",
                                  "active",
                                  MoveUnitTo("deactivating"),
                                  "",
                                  {},
                                  std::string(kRunning) + Repeat(kStopSleep, 10) + kStartFailed,
                                  false},
                      RestartCase{"StartPendingIsNotStopped",
                                  "activating",
                                  RefuseJob("test.StopCalled"),
                                  "",
                                  {},
                                  kStartFailed,
                                  false},
                      RestartCase{"StopPendingIsNotStopped",
                                  "deactivating",
                                  RefuseJob("test.StopCalled"),
                                  "",
                                  {},
                                  kStartFailed,
                                  false},
                      RestartCase{"StopRefused",
                                  "active",
                                  RefuseJob("org.freedesktop.DBus.Error.AccessDenied"),
                                  "",
                                  {},
                                  std::string(kRunning) + kControlFailed,
                                  false},
                      RestartCase{"StartRefusedForMaskedUnit",
                                  "inactive",
                                  "",
                                  RefuseJob("org.freedesktop.systemd1.UnitMasked"),
                                  {},
                                  kStartFailed,
                                  false},
                      RestartCase{"NeverRunning",
                                  "inactive",
                                  "",
                                  MoveUnitTo("activating"),
                                  {},
                                  Repeat(kStartSleep, 10),
                                  false},
                      RestartCase{"QueryFailsWhileStopping",
                                  "active",
                                  MoveUnitTo("deactivating"),
                                  "",
                                  {{2, "remove"}},
                                  std::string(kRunning) + Repeat(kStopSleep, 2) +
                                      "[tn_tool]QueryServiceStatus failed - 2.\n",
                                  false},
                      RestartCase{
                          "QueryFailsWhileStarting",
                          "inactive",
                          "",
                          MoveUnitTo("activating"),
                          {{3, "remove"}},
                          Repeat(kStartSleep, 3) + "[tn_tool]QueryServiceStatus failed - 3.\n",
                          false}),
    [](const auto& info) { return std::string(info.param.name); });

// The replaced LoadUnit returns an object that has LoadState but no ActiveState, so finding the
// unit works and reading its state does not. The object is added only if absent, so a repeated
// LoadUnit gets the same path again.
TEST_F(SystemdFixture, UnreadableStateFailsTheFirstQuery) {
  // A unit the manager loads but whose state cannot be read.
  ASSERT_TRUE(
      mock->AddMethod(kManagerPath, kManagerInterface, "LoadUnit", "s", "o",
                      "p = '/org/freedesktop/systemd1/unit/broken'\n"
                      "if p not in objects: self.AddObject(p, 'org.freedesktop.systemd1.Unit', "
                      "{'LoadState': 'loaded'}, [])\n"
                      "ret = p"));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(RestartBiometricService());
  // Number 1 is the query made before anything is stopped or started, so no status line comes
  // ahead of it.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[tn_tool]QueryServiceStatus failed - 1.\n");
}

// The bus and the manager answer here, but no unit was added. The false result is the caller's
// only sign, unlike the unreadable unit above, which is reported.
TEST_F(SystemdFixture, RestartWithoutTheUnitIsSilent) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(RestartBiometricService());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Needs no fixture: the address names a socket that does not exist, so connecting fails before any
// manager is asked.
TEST(ServiceRestartNoBus, RestartWithoutABusIsSilent) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(RestartBiometricService());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
}  // namespace systemtest
