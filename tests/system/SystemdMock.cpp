/*
 * Puts a mock systemd on a private bus, points DBUS_SESSION_BUS_ADDRESS at it for the length of a
 * test, and builds the Python that replaces manager methods.
 */
#include "SystemdMock.h"

#include <cstdlib>
#include <string>

namespace systemtest {

std::string MoveUnitTo(const char* state) {
  // The state is pasted between Python quotes, so it must contain none. ret is the job path the
  // caller receives.
  return std::string("objects['") + kVkeydUnitPath + "'].UpdateProperties('" + kUnitInterface +
         "', {'ActiveState': '" + state + "'})\nret = '/org/freedesktop/systemd1/job/1'";
}

std::string RefuseJob(const char* errorName) {
  return std::string("raise dbus.exceptions.DBusException('refused', name='") + errorName + "')";
}

void SystemdFixture::SetUp() {
  mock = std::make_unique<MockBus>("systemd", kSystemdName);
  ASSERT_TRUE(mock->ok()) << "no private bus with the systemd mock";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", mock->address().c_str(), 1);
}

void SystemdFixture::TearDown() {
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  mock.reset();
}

void SystemdFixture::AddVkeydUnit(const char* activeState) {
  ASSERT_TRUE(mock->CallWithString(kManagerPath, "org.freedesktop.DBus.Mock", "AddMockUnit",
                                   "vkeyd.service"));
  // The unit must exist before its property can be set.
  SetActiveState(activeState);
}

void SystemdFixture::SetActiveState(const char* state) {
  ASSERT_TRUE(mock->SetStringProperty(kVkeydUnitPath, kUnitInterface, "ActiveState", state));
}

void SystemdFixture::OverrideManagerMethod(const char* name, const std::string& code) {
  // Two strings in and an object path out, the signature StartUnit and StopUnit share.
  ASSERT_TRUE(mock->AddMethod(kManagerPath, kManagerInterface, name, "ss", "o", code.c_str()));
}

}  // namespace systemtest
