// Figures: CPU time, as a share of one core, of (1) a thread calling V_FP_Register
// with no touch for 10 s and (2) a V_FP_GetStatus loop while a finger rests, each
// with the daemon's CPU over the same time included. Goal: under 2 %.
#include <chrono>
#include <cstdio>
#include <thread>

#include "BenchSupport.h"
#include "vkey/client/Client.h"

using namespace vkey::bench;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kRun = std::chrono::seconds(10);

struct Share {
  double caller = 0;
  double daemon = 0;
  long calls = 0;
};

// Runs `call` back to back on a thread of its own, so that the caller's CPU figure covers this
// loop and not the main thread. CPU seconds become a percentage of one core: 0.05 s of CPU over 10
// s of wall time gives 0.5.
template <typename Call>
Share measure(pid_t daemonPid, Call call) {
  Share share;
  const double daemonStart = processCpuSeconds(daemonPid);
  std::thread worker([&] {
    const double cpuStart = threadCpuSeconds();
    const auto start = Clock::now();
    // The time is tested only between calls, so the last call may run past the 10 s. That is why
    // the shares divide by the measured wall time and not by kRun.
    while (Clock::now() - start < kRun) {
      call();
      ++share.calls;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    share.caller = 100.0 * (threadCpuSeconds() - cpuStart) / wall;
    share.daemon = 100.0 * (processCpuSeconds(daemonPid) - daemonStart) / wall;
  });
  // The worker writes `share` without a lock; it may be read only after this join.
  worker.join();
  return share;
}

}  // namespace

int main() {
  BenchDaemon daemon;
  const Library lib = loadLibrary();
  if (!daemon.ok() || !lib.list || !lib.registerFinger || !lib.getStatus) {
    std::fprintf(stderr, "cannot start vkeyd or load libSKF.so beside this program\n");
    return 1;
  }
  Session s;
  if (openFirstKey(lib, s) != SAR_OK || verifyPin(lib, s, "740352") != SAR_OK) return 1;

  FP_RECORD rec{};
  rec.uId = 0;
  rec.uAttr = FP_ATTR_CRYPTO;
  const Share reg = measure(daemon.pid(), [&] { lib.registerFinger(s.app, &rec); });
  std::printf(
      "V_FP_Register, no touch, %lld s: caller %.2f %% + daemon %.2f %% = %.2f %% of a "
      "core (%ld calls; goal < 2 %%)\n",
      static_cast<long long>(kRun.count()), reg.caller, reg.daemon, reg.caller + reg.daemon,
      reg.calls);

  vkey::client::ClientOptions options;
  options.socketPath = daemon.socketPath();
  vkey::client::Client client(options);
  // The finger has to be resting before the second measurement starts, and it stays until lift()
  // below, so the whole loop polls a touched sensor.
  if (client.touch("", "resting", false) != SAR_OK) return 1;
  const Share poll = measure(daemon.pid(), [&] {
    ULONG status = 0;
    lib.getStatus(s.app, &status);
  });
  std::printf(
      "V_FP_GetStatus loop, finger resting, %lld s: caller %.2f %% + daemon %.2f %% = "
      "%.2f %% of a core (%ld calls; goal < 2 %%)\n",
      static_cast<long long>(kRun.count()), poll.caller, poll.daemon, poll.caller + poll.daemon,
      poll.calls);
  client.lift("");
  closeSession(lib, s);
  return 0;
}
