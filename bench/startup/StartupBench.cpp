// Figure: start of the real program to its first painted management window, with a key
// holding ten fingerprints (PIN changed, key pair present), and the program's peak RSS;
// each beside a bare Qt window program measured in the same run. Both programs end right
// after their first paint (MORVANE_EXIT_AFTER_FIRST_PAINT); the time runs from the
// spawn to the end of the process. Goals: time ratio <= 1.2, RSS ratio <= 1.3.
// Runs offscreen unless DISPLAY is set (e.g. under xvfb-run).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "common/Dev/SkfApi.h"
#include "vkey/client/Client.h"

extern char** environ;

namespace {

struct Run {
  double ms = 0;
  long rssKiB = 0;
  bool ok = false;
};

Run RunToFirstPaint(const std::string& program, const char* argument = nullptr) {
  Run run;
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(argument),
                             nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return run;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return run;
  run.ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  run.rssKiB = usage.ru_maxrss;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A key as a person has it after the first use: PIN changed, key pair made, and ten
// fingerprints, every other one bound.
bool PrepareKey(const std::string& socket) {
  vkey::client::ClientOptions options;
  options.socketPath = socket;
  options.startDaemon = false;
  vkey::client::Client client(options);
  std::vector<vkey::proto::KeyInfo> keys;
  if (client.listKeys(keys) != 0 || keys.empty()) return false;
  const std::string serial = keys.front().serial;
  std::uint32_t remaining = 0;
  if (client.changePin(serial, "740352", "bench123", remaining) != 0) return false;
  vkey::client::PublicKey key;
  std::string words;
  if (client.genKeyPair(serial, key, words) != 0) return false;
  for (std::uint32_t id = 0; id < FP_MAX_RECORDS; ++id) {
    const std::string finger = "finger" + std::to_string(id);
    for (int touch = 0; touch < 4; ++touch) {
      client.touch(serial, finger, false);
      client.fpRegister(serial, id, finger, id % 2 == 0 ? FP_ATTR_CRYPTO : 0);
      client.lift(serial);
    }
  }
  vkey::proto::FpInfo info;
  return client.fpGetInfo(serial, info) == 0 && info.records.size() == FP_MAX_RECORDS;
}

}  // namespace

// With --hold, prepares the key and prints the environment a profiler needs to start the
// tool against it by hand; the daemon stays up until standard input ends.
int main(int argc, char** argv) {
  const bool hold = argc > 1 && std::string(argv[1]) == "--hold";
  if (std::getenv("DISPLAY") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // No system bus: the biometric-service restart at start-up fails at once, as it does
  // on a machine without the service, instead of waiting for a bus.
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus", 1);
  ::setenv("MORVANE_EXIT_AFTER_FIRST_PAINT", "1", 1);
  vkey::bench::BenchDaemon daemon;
  if (!daemon.ok() || !PrepareKey(daemon.socketPath())) {
    std::fprintf(stderr, "cannot start or prepare the software key\n");
    return 1;
  }
  const std::string config = daemon.socketPath() + ".cfg";
  std::filesystem::create_directories(config);
  ::setenv("MORVANE_CONFIG_DIR", config.c_str(), 1);

  if (hold) {
    std::printf("export VKEY_SOCKET=%s MORVANE_CONFIG_DIR=%s\n", daemon.socketPath().c_str(),
                config.c_str());
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    std::filesystem::remove_all(config);
    return 0;
  }

  const std::string bin = std::filesystem::canonical("/proc/self/exe").parent_path().string();
  const std::string tool = bin + "/MorvaneToolForWBF";
  const std::string bare = bin + "/bench_bare_qt_window";
  constexpr int kWarmUp = 2;
  constexpr int kRounds = 15;
  std::vector<double> toolMs, bareMs, toolRss, bareRss, textMs, textRss;
  for (int i = 0; i < kWarmUp + kRounds; ++i) {
    // Alternating, so both see the same state of the machine.
    const Run t = RunToFirstPaint(tool);
    const Run b = RunToFirstPaint(bare);
    const Run x = RunToFirstPaint(bare, "--text");
    if (!t.ok || !b.ok || !x.ok) {
      std::fprintf(stderr, "a run did not end after its first paint (tool %d, bare %d)\n", t.ok,
                   b.ok);
      return 1;
    }
    if (i < kWarmUp) continue;
    toolMs.push_back(t.ms);
    bareMs.push_back(b.ms);
    toolRss.push_back(static_cast<double>(t.rssKiB));
    bareRss.push_back(static_cast<double>(b.rssKiB));
    textMs.push_back(x.ms);
    textRss.push_back(static_cast<double>(x.rssKiB));
  }
  const double tm = Median(toolMs), bm = Median(bareMs);
  const double tr = Median(toolRss), br = Median(bareRss);
  std::printf("start to first painted window (%s, median of %d):\n",
              std::getenv("DISPLAY") ? "X display" : "offscreen", kRounds);
  std::printf("  tool %.1f ms, bare Qt window %.1f ms, ratio %.2f (goal <= 1.2)\n", tm, bm,
              tm / bm);
  std::printf("peak RSS: tool %.0f KiB, bare Qt window %.0f KiB, ratio %.2f (goal <= 1.3)\n", tr,
              br, tr / br);
  // The bare window draws no text and so never loads the font database; beside one that
  // draws a line, the share of the start-up that is the tool's own shows.
  const double xm = Median(textMs), xr = Median(textRss);
  std::printf(
      "beside a bare Qt window that draws one line of text: %.1f ms, %.0f KiB; ratios "
      "%.2f (time), %.2f (RSS)\n",
      xm, xr, tm / xm, tr / xr);
  std::filesystem::remove_all(config);
  return 0;
}
