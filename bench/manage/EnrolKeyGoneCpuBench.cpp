// Figure: CPU of the tool's whole process, in % of one core, while an encryption-
// fingerprint enrolment runs against a key that was pulled out: 10 s while it waits
// for a touch, and 10 s while it waits for a resting finger to lift. Goal: under 2 %
// each. vkeyd's share is printed beside it.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "EnrolBenchWindow.h"
#include "MorvaneToolForWBF/MorvaneWin.h"
#include "platform/base/Language.h"
#include "platform/toolkit/TestHooks.h"

namespace {

using vkey::bench::processCpuSeconds;

// Runs the UI for `ms` milliseconds.
void RunFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Runs the UI until `done` holds, at most `ms` milliseconds.
bool RunUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    RunFor(20);
  }
  return true;
}

// Prints the shares of the last 10 s of UI time.
void Measure(const char* what, pid_t daemonPid, const CMorvaneWin& window) {
  const double toolBefore = processCpuSeconds(::getpid());
  const double daemonBefore = processCpuSeconds(daemonPid);
  QElapsedTimer timer;
  timer.start();
  RunFor(10000);
  const double wall = timer.elapsed() / 1000.0;
  const double tool = 100.0 * (processCpuSeconds(::getpid()) - toolBefore) / wall;
  const double vkeyd = 100.0 * (processCpuSeconds(daemonPid) - daemonBefore) / wall;
  std::printf("key pulled out, %s, %.0f s: tool %.2f %% of a core (goal < 2 %%), vkeyd %.2f %%%s\n",
              what, wall, tool, vkeyd,
              window.IsWorkerActive() ? "" : " (the enrolment ended early)");
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  vkey::bench::BenchDaemon daemon;
  if (!daemon.ok()) {
    std::fprintf(stderr, "cannot start vkeyd beside this program\n");
    return 1;
  }
  vkey::client::ClientOptions options;
  options.socketPath = daemon.socketPath();
  vkey::client::Client client(options);
  std::vector<vkey::proto::KeyInfo> keys;
  if (client.listKeys(keys) != 0 || keys.empty()) {
    std::fprintf(stderr, "the daemon lists no key\n");
    return 1;
  }
  const std::string serial = keys.front().serial;

  QApplication application(argc, argv);
  g_isEnglish = true;  // the bench reads the English prompt
  bench::AnswerEnrolDialogs();
  CMorvaneWin window(true);
  bench::ShowManagementWindow(window);
  auto startEnrolment = [&] {
    window.Crypto().StartFPEnrol(FP_ATTR_CRYPTO);
    if (!window.IsWorkerActive()) return false;
    RunFor(1000);  // the worker's first register call is under way
    return true;
  };
  if (!startEnrolment()) {
    std::fprintf(stderr, "the enrolment did not start\n");
    return 1;
  }
  client.unplug(serial);
  Measure("waiting for a touch", daemon.pid(), window);

  // That enrolment is stopped; a new one against the key plugged in again takes one
  // touch, and the key is pulled out while the finger rests.
  window.ReleaseForExit();
  client.plug(serial);
  if (!startEnrolment()) {
    std::fprintf(stderr, "the second enrolment did not start\n");
    return 1;
  }
  auto message = [&] { return window.Find(L"fpCryptoEnrollMsgText")->GetText(); };
  client.touch(serial, "thumb", false);
  if (!RunUntil([&] { return message().find(L"(1 /") != std::wstring::npos; }, 10000)) {
    std::fprintf(stderr, "the touch was not taken: %ls\n", message().c_str());
    return 1;
  }
  client.unplug(serial);
  Measure("waiting for the finger to lift", daemon.pid(), window);

  window.StopWorkersAndClose(toolkit::IDCANCEL);
  toolkit::testing::ProcessEvents();
  return 0;
}
