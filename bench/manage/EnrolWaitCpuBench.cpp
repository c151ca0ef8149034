// Figure: CPU of the whole process pair (the tool's window and vkeyd) for 10 s while an
// encryption-fingerprint enrolment waits for a touch, in % of one core. Goal: under 2%.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <unistd.h>

#include <cstdio>

#include "BenchSupport.h"
#include "EnrolBenchWindow.h"
#include "MorvaneToolForWBF/MorvaneWin.h"
#include "platform/toolkit/TestHooks.h"

int main(int argc, char** argv) {
  // Set before the QApplication below is constructed, since that is when Qt chooses its platform
  // plugin. A value from outside is overwritten.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Declared before the application and the window, so it is destroyed after them and vkeyd still
  // runs while they shut down.
  vkey::bench::BenchDaemon daemon;
  if (!daemon.ok()) {
    std::fprintf(stderr, "cannot start vkeyd beside this program\n");
    return 1;
  }
  QApplication application(argc, argv);
  bench::AnswerEnrolDialogs();
  CMorvaneWin window(true);
  bench::ShowManagementWindow(window);
  window.Crypto().StartFPEnrol(FP_ATTR_CRYPTO);
  if (!window.IsWorkerActive()) {
    std::fprintf(stderr, "the enrolment did not start\n");
    return 1;
  }

  const double toolBefore = vkey::bench::processCpuSeconds(::getpid());
  const double daemonBefore = vkey::bench::processCpuSeconds(daemon.pid());
  QEventLoop loop;
  // The nested loop keeps the window's timers and worker events running during the wait; a plain
  // sleep would stop the very work being measured.
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  loop.exec();
  // An enrolment that ended early would mix idle time into the average, so the run is given up.
  if (!window.IsWorkerActive()) {
    std::fprintf(stderr, "the enrolment ended before the measurement did\n");
    return 1;
  }
  const double tool = vkey::bench::processCpuSeconds(::getpid()) - toolBefore;
  const double vkeyd = vkey::bench::processCpuSeconds(daemon.pid()) - daemonBefore;
  // CPU seconds over 10 s become percent by multiplying by 10: 0.15 s used is 0.15 / 10 * 100 =
  // 1.5%.
  std::printf(
      "enrolment waiting for a touch, 10 s: tool %.2f%%, vkeyd %.2f%%, together %.2f%% of "
      "one core (goal < 2)\n",
      tool * 10, vkeyd * 10, (tool + vkeyd) * 10);
  window.StopWorkersAndClose(toolkit::IDCANCEL);
  toolkit::testing::ProcessEvents();
  return 0;
}
