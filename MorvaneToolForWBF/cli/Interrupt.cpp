/*
 * Takes signals on an ordinary thread, not in a signal handler, so a cancel action may lock and
 * allocate. The signals are blocked first, so that the watcher inherits the mask and can collect
 * them in sigwait. Each request then checks the shared action under the mutex, running it if set
 * and ending the process if not.
 */
#include "MorvaneToolForWBF/cli/Interrupt.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "MorvaneToolForWBF/cli/CliOutput.h"
#include "MorvaneToolForWBF/cli/Terminal.h"

namespace cli {

namespace {

// SIGUSR2 only wakes the waiting thread to end it.
constexpr int kStopSignal = SIGUSR2;

std::mutex g_actionMutex;
std::function<void()> g_action;
std::thread g_watcher;

sigset_t WatchedSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, kStopSignal);
  return set;
}

void WatchSignals() {
  const sigset_t set = WatchedSignals();
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    if (signal == kStopSignal) return;
    // Held while the action runs, so the guard's destructor waits for it and what the action
    // captured stays alive. An action that created or destroyed a guard itself would deadlock.
    std::lock_guard lock(g_actionMutex);
    if (g_action) {
      g_action();
      continue;
    }
    // Ending at a prompt is the user's refusal, reported like any other.
    RestoreTerminal();
    static const char kNewline = '\n';
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, &kNewline, 1);
    ::_exit(kExitRefused);
  }
}

}  // namespace

void StartInterruptWatcher() {
  const sigset_t set = WatchedSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  g_watcher = std::thread(WatchSignals);
}

void StopInterruptWatcher() {
  if (!g_watcher.joinable()) return;
  pthread_kill(g_watcher.native_handle(), kStopSignal);
  g_watcher.join();
}

CancelAction::CancelAction(std::function<void()> action) {
  std::lock_guard lock(g_actionMutex);
  g_action = std::move(action);
}

CancelAction::~CancelAction() {
  std::lock_guard lock(g_actionMutex);
  g_action = nullptr;
}

}  // namespace cli
