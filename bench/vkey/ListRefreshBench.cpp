// Figure: a full fingerprint-list refresh through libSKF (enumerate, connect, open
// application and container, V_FP_GetInfo, close everything), median in µs.
// Goal: under 1,000 µs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"

using namespace vkey::bench;

int main() {
  BenchDaemon daemon;
  const Library lib = loadLibrary();
  if (!daemon.ok() || !lib.list || !lib.getInfo) {
    std::fprintf(stderr, "cannot start vkeyd or load libSKF.so beside this program\n");
    return 1;
  }
  // These rounds run and must succeed like the rest but are not recorded, so first-use costs stay
  // out of the figures. The loop makes 1,050 refreshes and keeps 1,000 times.
  constexpr int kWarmUp = 50;
  constexpr int kRounds = 1000;
  std::vector<double> micros;
  for (int i = 0; i < kWarmUp + kRounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const ULONG code = refreshFingerprintList(lib);
    const auto end = std::chrono::steady_clock::now();
    // One failed refresh ends the run without figures, because a refresh cut short would count as
    // a fast one.
    if (code != SAR_OK) {
      std::fprintf(stderr, "refresh failed: 0x%08X\n", code);
      return 1;
    }
    if (i >= kWarmUp) {
      micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
  }
  // Both figures are read by position, so the times must be in order: with 1,000 samples the
  // median is element 500 and p90 element 900.
  std::sort(micros.begin(), micros.end());
  std::printf("list refresh through libSKF: median %.0f us, p90 %.0f us (%d rounds; goal < 1000)\n",
              micros[micros.size() / 2], micros[micros.size() * 9 / 10], kRounds);
  return 0;
}
