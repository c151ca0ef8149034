// A private D-Bus daemon with a python-dbusmock template served on it, for tests of the
// code that talks to systemd and logind. Both processes end with the fixture (and with
// the test process, should it die first).
#pragma once

#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <string>

namespace systemtest {

class MockBus {
 public:
  // Starts the bus and serves `templateName` (for instance "systemd" or "logind"), then
  // waits until `busName` is owned. ok() tells whether all of it worked. A null
  // template gives a bare bus with nothing on it.
  MockBus(const char* templateName, const char* busName);
  ~MockBus();
  MockBus(const MockBus&) = delete;
  MockBus& operator=(const MockBus&) = delete;

  bool ok() const { return bus_ != nullptr; }
  const std::string& address() const { return address_; }
  // The test's own connection to the bus.
  sd_bus* bus() const { return bus_; }

  // org.freedesktop.DBus.Mock.AddMethod on `path`: `code` is python run for each call.
  bool AddMethod(const char* path, const char* interface, const char* name, const char* inSig,
                 const char* outSig, const char* code);
  // org.freedesktop.DBus.Mock.UpdateProperties with one string or boolean property.
  bool SetStringProperty(const char* path, const char* interface, const char* name,
                         const char* value);
  bool SetBoolProperty(const char* path, const char* interface, const char* name, bool value);
  // Calls a mock method that takes one string argument.
  bool CallWithString(const char* path, const char* interface, const char* name,
                      const char* argument);

  // Stops the mock, leaving the bus without the served name.
  void StopMock();

 private:
  bool Start(const char* templateName);
  bool CallMock(const char* path, const char* member, const char* types, ...);
  bool UpdateProperty(const char* path, const char* interface, const char* name, char type,
                      const void* value);

  pid_t daemonPid_ = -1;
  pid_t mockPid_ = -1;
  std::string busName_;
  std::string address_;
  sd_bus* bus_ = nullptr;
};

}  // namespace systemtest
