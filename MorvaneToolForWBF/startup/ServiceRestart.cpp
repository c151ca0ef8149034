/*
 * Cycles the WbioSrvc service through the service control manager: query, stop if it is running,
 * poll for the stop, start, poll for the running state. Both polling loops pause through one
 * replaceable wait, which a mutex shares between threads. A failed control call ends the run with
 * false, and the handles close on every way out.
 */
#include "MorvaneToolForWBF/startup/ServiceRestart.h"

#include <mutex>
#include <thread>

#include "platform/system/DebugOutput.h"
#include "platform/system/ServiceControl.h"

using namespace platform;

namespace {

// Ten polls of 200 ms bound each loop to about 2 seconds of waiting, 4 seconds for a full stop and
// start.
constexpr int kPolls = 10;
constexpr std::chrono::milliseconds kPollWait{200};

std::mutex g_waitMutex;
std::function<void(std::chrono::milliseconds)> g_wait;

// Copies the function under the lock and calls it after the lock is released, so a replacement may
// itself call SetServicePollWaitForTest without a deadlock.
void WaitBeforePoll() {
  std::function<void(std::chrono::milliseconds)> wait;
  {
    std::lock_guard lock(g_waitMutex);
    wait = g_wait;
  }
  if (wait) {
    wait(kPollWait);
  } else {
    std::this_thread::sleep_for(kPollWait);
  }
}

// The handles of one run, closed service first, then the manager.
struct Handles {
  SC_HANDLE manager = nullptr;
  SC_HANDLE service = nullptr;
  // A handle still null after a failed open is skipped.
  ~Handles() {
    if (service) CloseServiceHandle(service);
    if (manager) CloseServiceHandle(manager);
  }
};

}  // namespace

void SetServicePollWaitForTest(std::function<void(std::chrono::milliseconds)> wait) {
  std::lock_guard lock(g_waitMutex);
  g_wait = std::move(wait);
}

bool RestartBiometricService() {
  Handles h;
  h.manager = OpenSCManagerA(nullptr, "ServicesActive", SC_MANAGER_ALL_ACCESS);
  if (!h.manager) return false;
  h.service = OpenServiceA(h.manager, "WbioSrvc", SERVICE_ALL_ACCESS);
  if (!h.service) return false;

  SERVICE_STATUS status{};
  if (!QueryServiceStatus(h.service, &status)) {
    OutputDebugStringW(L"[tn_tool]QueryServiceStatus failed - 1.\n");
    return false;
  }

  if (status.dwCurrentState == SERVICE_RUNNING) {
    OutputDebugStringW(L"[tn_tool]status is SERVICE_RUNNING.\n");
    if (!ControlService(h.service, SERVICE_CONTROL_STOP, &status)) {
      OutputDebugStringW(L"[tn_tool]ControlService failed.\n");
      return false;
    }
    for (int poll = 0; poll < kPolls; ++poll) {
      OutputDebugStringW(L"[tn_tool]stop sleep.\n");
      WaitBeforePoll();
      if (!QueryServiceStatus(h.service, &status)) {
        OutputDebugStringW(L"[tn_tool]QueryServiceStatus failed - 2.\n");
        return false;
      }
      if (status.dwCurrentState == SERVICE_STOPPED) {
        OutputDebugStringW(L"[tn_tool]status is SERVICE_STOPPED.\n");
        break;
      }
    }
    // Still not stopped after the last poll: the start below is tried all the same.
  }

  // Also reached directly when the first query found a state other than running, such as stopped.
  if (!StartServiceA(h.service, 0, nullptr)) {
    OutputDebugStringW(L"[tn_tool]StartService failed.\n");
    return false;
  }

  bool running = false;
  for (int poll = 0; poll < kPolls; ++poll) {
    OutputDebugStringW(L"[tn_tool]start sleep.\n");
    WaitBeforePoll();
    // A failed query leaves running false, as do ten polls without the running state.
    if (!QueryServiceStatus(h.service, &status)) {
      OutputDebugStringW(L"[tn_tool]QueryServiceStatus failed - 3.\n");
      break;
    }
    if (status.dwCurrentState == SERVICE_RUNNING) {
      OutputDebugStringW(L"[tn_tool]WinBio is Running.\n");
      running = true;
      break;
    }
  }
  return running;
}
