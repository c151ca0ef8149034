// Figure: UpdateFPList(FPLIST_RELOAD) of the management window with ten stored
// fingerprints: the key read through libSKF plus rebuilding both lists, median in ms.
// Goal: under 5 ms.
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "MorvaneToolForWBF/MorvaneWin.h"
#include "platform/toolkit/TestHooks.h"
#include "vkey/client/Client.h"
#include "vkey/client/TokenClient.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  vkey::bench::BenchDaemon daemon;
  if (!daemon.ok()) {
    std::fprintf(stderr, "cannot start vkeyd beside this program\n");
    return 1;
  }
  vkey::client::ClientOptions options;
  options.socketPath = daemon.socketPath();
  options.startDaemon = false;
  vkey::client::Client client(options);
  std::vector<vkey::proto::KeyInfo> keys;
  if (client.listKeys(keys) != 0 || keys.empty()) return 1;
  const std::string serial = keys.front().serial;
  {
    // Released before the window opens: its reloads need no proof.
    const vkey::client::ObjectId login = vkey::bench::logIn(client, serial, "740352");
    // Fills FP_MAX_RECORDS slots. The "10 records" in the output below is fixed text and has to be
    // changed by hand if that constant changes.
    vkey::bench::fillWithRecords(client, serial, login);
    vkey::client::TokenClient(client).release(login);
  }

  QApplication application(argc, argv);
  // Each modal window handed to this hook is closed with IDOK, because nobody is there to answer
  // it and the run would wait.
  toolkit::SetModalHook([](toolkit::WindowImplBase& w) { w.Close(toolkit::IDOK); });
  CMorvaneWin window(true);
  window.Create(nullptr, L"bench", 0x96C80000, 0x00000100);
  window.ShowWindow(true, true);
  // Works off the events of the first show, so that they do not count towards the first reload.
  toolkit::testing::ProcessEvents();

  constexpr int kWarmUp = 10;
  constexpr int kRounds = 200;
  std::vector<double> update, total;
  // Runs 210 reloads; the first 10 go through the same steps but leave no sample, so both vectors
  // end with 200 entries.
  for (int i = 0; i < kWarmUp + kRounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    window.Lists().UpdateFPList(FPLIST_RELOAD, -1);
    // Splits the round in two: `update` ends here, when UpdateFPList returns, while `total` also
    // takes in the events drained next. Draining in each round also keeps the deferred work of one
    // reload out of the next one's time.
    const auto updated = std::chrono::steady_clock::now();
    toolkit::testing::ProcessEvents();  // the deferred layout and painting of the new rows
    const auto end = std::chrono::steady_clock::now();
    if (i < kWarmUp) continue;
    update.push_back(std::chrono::duration<double, std::milli>(updated - start).count());
    total.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(update.begin(), update.end());
  std::sort(total.begin(), total.end());
  // The indexes need sorted samples. With 200 of them the median is entry 100 and the p90 entry
  // 180, counted from zero. A missed goal is only visible in the text; the exit status stays 0.
  std::printf(
      "UpdateFPList(FPLIST_RELOAD), 10 records: median %.2f ms, p90 %.2f ms (%d rounds; goal < "
      "5)\n",
      update[update.size() / 2], update[update.size() * 9 / 10], kRounds);
  std::printf("  with the layout and painting that follow: median %.2f ms, p90 %.2f ms\n",
              total[total.size() / 2], total[total.size() * 9 / 10]);
  window.StopWorkersAndClose(toolkit::IDCANCEL);
  toolkit::testing::ProcessEvents();
  return 0;
}
