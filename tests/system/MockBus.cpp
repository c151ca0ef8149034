/*
 * Runs a private session bus for a test and, when a template is named, a python-dbusmock process
 * on it that plays a service. Construction starts the daemon, reads its address from a pipe, hands
 * that address to the mock through the environment, connects with sd-bus and waits until the mock
 * owns its name. The calls that script the mock go over this one connection and return false
 * without it. Destruction closes the connection first, then stops the mock, then the daemon.
 */
#include "MockBus.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <thread>
#include <vector>

namespace systemtest {

namespace {

constexpr const char* kMockInterface = "org.freedesktop.DBus.Mock";

// Forks and runs `argv` with its standard output on `stdoutFd` (-1: /dev/null) and
// `environment` added; the child gets SIGTERM when this process ends.
pid_t Spawn(const std::vector<const char*>& argv, int stdoutFd, const char* envName,
            const char* envValue) {
  // Taken before the fork so that the child can compare it with its parent's id below.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  // The parent leaves here, also with -1 when the fork failed; Stop ignores such a pid.
  if (pid != 0) return pid;
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // If the parent died before prctl took effect, the death signal would never come. The child has
  // then been given another parent, and ends itself.
  if (::getppid() != parent) ::_exit(127);
  // The copies dup2 makes are not close-on-exec, so the pipe survives execv as standard output
  // while its O_CLOEXEC original is closed.
  const int devNull = ::open("/dev/null", O_RDWR);
  ::dup2(stdoutFd >= 0 ? stdoutFd : devNull, STDOUT_FILENO);
  ::dup2(devNull, STDERR_FILENO);
  if (envName) ::setenv(envName, envValue, 1);
  std::vector<char*> args;
  for (const char* a : argv) args.push_back(const_cast<char*>(a));
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  ::_exit(127);
}

void Stop(pid_t& pid) {
  // Besides skipping what was never started, this keeps kill from getting 0 or -1, which would
  // signal a whole group of processes. Setting -1 at the end makes a second Stop harmless, as when
  // StopMock comes before the destructor.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  pid = -1;
}

// Reads one byte at a time up to a newline, end of stream or error, and returns what it has, which
// may be empty.
std::string ReadLine(int fd) {
  std::string line;
  char c = 0;
  while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

}  // namespace

MockBus::MockBus(const char* templateName, const char* busName) : busName_(busName) {
  if (!Start(templateName)) {
    // Clearing the connection makes later calls fail. Processes already started are left to the
    // destructor.
    if (bus_) bus_ = sd_bus_flush_close_unref(bus_);
  }
}

MockBus::~MockBus() {
  if (bus_) sd_bus_flush_close_unref(bus_);
  Stop(mockPid_);
  Stop(daemonPid_);
}

bool MockBus::Start(const char* templateName) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  // Without --nofork the daemon would detach, and the pid kept here would not be the one to stop.
  daemonPid_ =
      Spawn({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"},
            pipeFds[1], nullptr, nullptr);
  ::close(pipeFds[1]);
  // The parent's write end is closed by now; otherwise a daemon that died without printing would
  // leave this read waiting forever.
  address_ = ReadLine(pipeFds[0]);
  ::close(pipeFds[0]);
  if (address_.empty()) return false;

  if (templateName != nullptr) {
    mockPid_ =
        Spawn({"/usr/bin/python3", "-m", "dbusmock", "--session", "--template", templateName}, -1,
              "DBUS_SESSION_BUS_ADDRESS", address_.c_str());
  }

  if (sd_bus_new(&bus_) < 0) return false;
  if (sd_bus_set_address(bus_, address_.c_str()) < 0 || sd_bus_set_bus_client(bus_, 1) < 0 ||
      sd_bus_start(bus_) < 0) {
    return false;
  }
  if (templateName == nullptr) return true;
  // The mock takes a moment to start python; wait for its name, not for a fixed time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // An int because sd-bus reads a "b" into one. It stays 0 when the call fails, which counts as
    // not yet owned.
    int owned = 0;
    if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s",
                           busName_.c_str()) >= 0) {
      sd_bus_message_read(reply, "b", &owned);
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    if (owned) return true;
    int status = 0;
    // A mock that has already exited will never take the name, so give up now instead of after 30
    // s. It is reaped here, and -1 keeps Stop from signalling a pid that may be reused.
    if (::waitpid(mockPid_, &status, WNOHANG) == mockPid_) {
      mockPid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The daemon and the connection stay up, so clients see the service's name lose its owner on a
// working bus.
void MockBus::StopMock() {
  Stop(mockPid_);
}

// The variable arguments must match `types` as sd-bus reads them. The reply's content is not
// looked at; true means the call returned without an error.
bool MockBus::CallMock(const char* path, const char* member, const char* types, ...) {
  if (!bus_) return false;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  va_list ap;
  va_start(ap, types);
  const int rc = sd_bus_call_methodv(bus_, busName_.c_str(), path, kMockInterface, member, &error,
                                     nullptr, types, ap);
  va_end(ap);
  sd_bus_error_free(&error);
  return rc >= 0;
}

bool MockBus::AddMethod(const char* path, const char* interface, const char* name,
                        const char* inSig, const char* outSig, const char* code) {
  return CallMock(path, "AddMethod", "sssss", interface, name, inSig, outSig, code);
}

bool MockBus::CallWithString(const char* path, const char* interface, const char* name,
                             const char* argument) {
  if (!bus_) return false;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  const int rc = sd_bus_call_method(bus_, busName_.c_str(), path, interface, name, &error, nullptr,
                                    "s", argument);
  sd_bus_error_free(&error);
  return rc >= 0;
}

bool MockBus::UpdateProperty(const char* path, const char* interface, const char* name, char type,
                             const void* value) {
  if (!bus_) return false;
  sd_bus_message* call = nullptr;
  if (sd_bus_message_new_method_call(bus_, &call, busName_.c_str(), path, kMockInterface,
                                     "UpdateProperties") < 0) {
    return false;
  }
  const char contents[2] = {type, 0};
  // Builds the body `sa{sv}`: the interface, then a dictionary with one entry. After a failure the
  // remaining steps are skipped, but the clean-up still runs.
  int rc = sd_bus_message_append(call, "s", interface);
  if (rc >= 0) rc = sd_bus_message_open_container(call, 'a', "{sv}");
  if (rc >= 0) rc = sd_bus_message_open_container(call, 'e', "sv");
  if (rc >= 0) rc = sd_bus_message_append(call, "s", name);
  if (rc >= 0) rc = sd_bus_message_open_container(call, 'v', contents);
  if (rc >= 0) rc = sd_bus_message_append_basic(call, type, value);
  // Closes the variant, the entry and the array, innermost first.
  for (int i = 0; i < 3 && rc >= 0; ++i) rc = sd_bus_message_close_container(call);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  if (rc >= 0) rc = sd_bus_call(bus_, call, 0, &error, nullptr);
  sd_bus_error_free(&error);
  sd_bus_message_unref(call);
  return rc >= 0;
}

bool MockBus::SetStringProperty(const char* path, const char* interface, const char* name,
                                const char* value) {
  return UpdateProperty(path, interface, name, 's', value);
}

bool MockBus::SetBoolProperty(const char* path, const char* interface, const char* name,
                              bool value) {
  // sd-bus reads a boolean through a pointer to int, so the address of a one-byte bool would not
  // do.
  const int asInt = value ? 1 : 0;
  return UpdateProperty(path, interface, name, 'b', &asInt);
}

}  // namespace systemtest
