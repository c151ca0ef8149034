// Service control calls against a scripted user service manager.
#include "platform/system/ServiceControl.h"

#include <gtest/gtest.h>

#include "SystemdMock.h"
#include "platform/base/LastError.h"

namespace systemtest {
namespace {

using namespace platform;

// Opens a service manager handle on the base fixture's mock bus before a test and closes it while
// that bus is still up. Tests add the unit themselves, since the state it starts in differs
// between them.
class ServiceControlTest : public SystemdFixture {
 protected:
  void SetUp() override {
    SystemdFixture::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone. Without this check the
    // open below would run with no mock bus address set.
    if (HasFatalFailure()) return;
    manager = OpenSCManagerA(nullptr, "ServicesActive", SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
  }
  void TearDown() override {
    // Null when set-up failed early or when a test has closed the handle itself.
    if (manager) {
      EXPECT_TRUE(CloseServiceHandle(manager));
    }
    SystemdFixture::TearDown();
  }
  SC_HANDLE manager = nullptr;
};

// One service handle stays open while the mock's ActiveState changes under it, so a status
// remembered from the time of opening would fail here. A reloading unit still counts as running,
// and a failed one as stopped.
TEST_F(ServiceControlTest, ActiveStatesMapToServiceStates) {
  AddVkeydUnit("active");
  SC_HANDLE service = OpenServiceA(manager, "WbioSrvc", SERVICE_ALL_ACCESS);
  ASSERT_NE(service, nullptr);
  const std::pair<const char*, DWORD> table[] = {
      {"active", SERVICE_RUNNING},           {"reloading", SERVICE_RUNNING},
      {"activating", SERVICE_START_PENDING}, {"deactivating", SERVICE_STOP_PENDING},
      {"inactive", SERVICE_STOPPED},         {"failed", SERVICE_STOPPED},
  };
  for (const auto& [activeState, expected] : table) {
    SetActiveState(activeState);
    SERVICE_STATUS status{};
    ASSERT_TRUE(QueryServiceStatus(service, &status)) << activeState;
    EXPECT_EQ(status.dwCurrentState, expected) << activeState;
    EXPECT_EQ(status.dwServiceType, SERVICE_WIN32_OWN_PROCESS);
  }
  EXPECT_TRUE(CloseServiceHandle(service));
}

// Walks one unit through running, stopped and running again, with the refused call tried before
// each change. The order matters, as each step relies on the state the previous one left. The
// lower-case name also shows that opening ignores case.
TEST_F(ServiceControlTest, StopAndStartSendJobsAndCheckTheState) {
  AddVkeydUnit("active");
  SC_HANDLE service = OpenServiceA(manager, "wbiosrvc", SERVICE_ALL_ACCESS);
  ASSERT_NE(service, nullptr);
  SERVICE_STATUS status{};

  // A running service cannot be started again.
  EXPECT_FALSE(StartServiceA(service, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_ALREADY_RUNNING);

  ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);  // the template stops at once

  // The unit is already inactive, so a second stop has nothing to act on.
  EXPECT_FALSE(ControlService(service, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);

  // Starting hands back no status, so the new state has to be queried.
  ASSERT_TRUE(StartServiceA(service, 0, nullptr));
  ASSERT_TRUE(QueryServiceStatus(service, &status));
  EXPECT_EQ(status.dwCurrentState, SERVICE_RUNNING);
  EXPECT_TRUE(CloseServiceHandle(service));
}

TEST_F(ServiceControlTest, RefusedJobsAndMissingRightsFail) {
  // Inactive, because starting an active unit ends in ERROR_SERVICE_ALREADY_RUNNING and the
  // refused job would not show.
  AddVkeydUnit("inactive");
  // The mock's StartUnit now raises the D-Bus error for a masked unit, which has to come back as
  // ERROR_SERVICE_DISABLED.
  OverrideManagerMethod("StartUnit", RefuseJob("org.freedesktop.systemd1.UnitMasked"));
  SC_HANDLE service = OpenServiceA(manager, "WbioSrvc", SERVICE_ALL_ACCESS);
  ASSERT_NE(service, nullptr);
  EXPECT_FALSE(StartServiceA(service, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DISABLED);
  EXPECT_TRUE(CloseServiceHandle(service));

  // With full rights the stop would fail because the unit is inactive, and the start because the
  // job is refused. ERROR_ACCESS_DENIED for both shows that the handle's rights are what decides.
  SC_HANDLE queryOnly = OpenServiceA(manager, "WbioSrvc", SERVICE_QUERY_STATUS);
  ASSERT_NE(queryOnly, nullptr);
  SERVICE_STATUS status{};
  EXPECT_FALSE(ControlService(queryOnly, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(StartServiceA(queryOnly, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(CloseServiceHandle(queryOnly));
}

TEST_F(ServiceControlTest, UnknownServicesCannotBeOpened) {
  AddVkeydUnit("inactive");
  // Refused by name, although the bus does have a unit.
  EXPECT_EQ(OpenServiceA(manager, "Spooler", SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);

  // The name still maps to a unit here, but systemd reports a unit it has no file for as
  // not-found, and that must count as a missing service.
  ASSERT_TRUE(mock->SetStringProperty(kVkeydUnitPath, kUnitInterface, "LoadState", "not-found"));
  EXPECT_EQ(OpenServiceA(manager, "WbioSrvc", SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
}

TEST_F(ServiceControlTest, StaleAndForgedHandlesAreRefused) {
  AddVkeydUnit("active");
  SC_HANDLE service = OpenServiceA(manager, "WbioSrvc", SERVICE_ALL_ACCESS);
  ASSERT_NE(service, nullptr);
  ASSERT_TRUE(CloseServiceHandle(service));
  SERVICE_STATUS status{};
  // The closed handle's old value must be recognised as stale by the query and by the second close
  // below.
  EXPECT_FALSE(QueryServiceStatus(service, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CloseServiceHandle(service));

  // The address of a live local is a readable pointer that was not handed out as a handle.
  int notAHandle = 0;
  EXPECT_FALSE(QueryServiceStatus(reinterpret_cast<SC_HANDLE>(&notAHandle), &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // A manager handle is not a service handle, nor the other way round.
  EXPECT_FALSE(QueryServiceStatus(manager, &status));
  EXPECT_EQ(OpenServiceA(nullptr, "WbioSrvc", SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(ServiceControlTest, ServiceOutlivesItsManagerHandle) {
  AddVkeydUnit("active");
  SC_HANDLE service = OpenServiceA(manager, "WbioSrvc", SERVICE_ALL_ACCESS);
  ASSERT_NE(service, nullptr);
  ASSERT_TRUE(CloseServiceHandle(manager));
  // Keeps TearDown from closing the handle a second time, which would fail its expectation.
  manager = nullptr;
  SERVICE_STATUS status{};
  EXPECT_TRUE(QueryServiceStatus(service, &status));
  EXPECT_EQ(status.dwCurrentState, SERVICE_RUNNING);
  EXPECT_TRUE(CloseServiceHandle(service));
}

// Runs without the fixture, because it needs to choose the bus address itself: first a socket that
// does not exist, then a daemon with no service manager.
TEST(ServiceManagerTest, OnlyTheLocalActiveDatabaseWithABusOpens) {
  EXPECT_EQ(OpenSCManagerA("otherhost", nullptr, SC_MANAGER_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
  // The test has set no bus address yet; the database name alone has to bring this error.
  EXPECT_EQ(OpenSCManagerA(nullptr, "ServicesFailed", SC_MANAGER_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DATABASE_DOES_NOT_EXIST);

  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  // A null database name stands for the active one, so the failure comes from the unreachable bus.
  EXPECT_EQ(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);

  // A bus without a service manager on it.
  MockBus bare(nullptr, "");
  // The address is usable only if the daemon started. bare lives to the end of the test, so the
  // open below does reach a bus and fails for want of a service manager.
  ASSERT_TRUE(bare.ok());
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bare.address().c_str(), 1);
  EXPECT_EQ(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// The lookup ignores case but matches the whole name: one extra letter gives an empty string, as
// does null.
TEST(ServiceManagerTest, WbioSrvcIsTheSoftwareKeysUnit) {
  EXPECT_EQ(ServiceUnitName("WbioSrvc"), "vkeyd.service");
  EXPECT_EQ(ServiceUnitName("WBIOSRVC"), "vkeyd.service");
  EXPECT_EQ(ServiceUnitName("WbioSrvcX"), "");
  EXPECT_EQ(ServiceUnitName(nullptr), "");
}

}  // namespace
}  // namespace systemtest
