// Figure: CPU time, as a share of one core, of the whole tool process plus vkeyd over
// 10 s while the authentication window waits in fingerprint mode with the key plugged
// and nobody touching it. Goal: under 2 %.
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <unistd.h>
#include <chrono>
#include <cstdio>

#include "../vkey/BenchSupport.h"
#include "MorvaneToolForWBF/logon/LogonWin.h"
#include "common/Dev/device.h"

using namespace vkey::bench;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kRun = std::chrono::seconds(10);

// Runs the UI for `run` while the window's match worker works; prints the shares.
void Measure(const char* what, pid_t daemonPid, CLogonWin& window) {
  const double selfStart = processCpuSeconds(::getpid());
  const double daemonStart = processCpuSeconds(daemonPid);
  const auto start = Clock::now();
  // A loop of its own: quitting the application would close the window.
  QEventLoop loop;
  QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(kRun), &loop,
                     &QEventLoop::quit);
  loop.exec();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double self = 100.0 * (processCpuSeconds(::getpid()) - selfStart) / wall;
  const double daemon = 100.0 * (processCpuSeconds(daemonPid) - daemonStart) / wall;
  std::printf(
      "%s, %.0f s: tool %.2f %% + daemon %.2f %% = %.2f %% of a core (worker %s; "
      "goal < 2 %%)\n",
      what, wall, self, daemon, self + daemon, window.IsMatchWorkerActive() ? "running" : "ended");
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  BenchDaemon daemon;
  if (!daemon.ok()) {
    std::fprintf(stderr, "cannot start vkeyd beside this program\n");
    return 1;
  }
  QApplication application(argc, argv);
  CFPDev session(QCoreApplication::applicationDirPath().toStdString() + "/SKF.dll");
  if (session.Connect() != SAR_OK) {
    std::fprintf(stderr, "cannot connect to the software key\n");
    return 1;
  }

  CLogonWin window(&session);
  window.Create(nullptr, L"Authentication", 0x96C80000, 0x00000100);
  window.ShowWindow(true, true);
  // Ctrl+Shift+F: fingerprint mode, the match worker starts.
  for (toolkit::WPARAM key : {toolkit::WPARAM(toolkit::VK_CONTROL),
                              toolkit::WPARAM(toolkit::VK_SHIFT), toolkit::WPARAM('F')}) {
    window.SendMessage(toolkit::WM_KEYDOWN, key, 1);
  }
  if (!window.IsMatchWorkerActive()) {
    std::fprintf(stderr, "the match worker did not start\n");
    return 1;
  }
  Measure("Fingerprint mode, key plugged, no touch", daemon.pid(), window);

  window.Close(toolkit::IDCANCEL);
  QCoreApplication::processEvents();
  return 0;
}
