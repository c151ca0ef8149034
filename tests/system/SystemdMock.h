// The user's service manager, scripted: dbusmock's systemd template on a private bus
// that DBUS_SESSION_BUS_ADDRESS points at, with the biometric service's unit.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "MockBus.h"

namespace systemtest {

inline constexpr const char* kSystemdName = "org.freedesktop.systemd1";
inline constexpr const char* kManagerPath = "/org/freedesktop/systemd1";
inline constexpr const char* kManagerInterface = "org.freedesktop.systemd1.Manager";
inline constexpr const char* kUnitInterface = "org.freedesktop.systemd1.Unit";
inline constexpr const char* kVkeydUnitPath = "/org/freedesktop/systemd1/unit/vkeyd_service";

// Python for a StartUnit or StopUnit override that moves the unit to `state`.
std::string MoveUnitTo(const char* state);
// Python for a StartUnit or StopUnit override that refuses the job.
std::string RefuseJob(const char* errorName);

class SystemdFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Adds vkeyd.service in `activeState`.
  void AddVkeydUnit(const char* activeState);
  void SetActiveState(const char* state);
  void OverrideManagerMethod(const char* name, const std::string& code);

  std::unique_ptr<MockBus> mock;
};

}  // namespace systemtest
