// Figure: start of the real program to its first painted management window, with a key
// holding ten fingerprints (PIN changed, key pair present), and the program's peak RSS;
// each beside bare Qt window programs (with one line of text, and without) measured in
// the same rounds. Every program ends right after its first paint
// (MORVANE_EXIT_AFTER_FIRST_PAINT); the time runs from the spawn to the end of the
// process. Goals against the window with Chinese text, as ratios within one run: time
// and peak RSS each at most 1.1. A missed goal is named in the last line and makes the
// exit status 1. Runs offscreen unless DISPLAY is set (e.g. under xvfb-run).
//
// The processors of a virtual machine can differ much in speed (on the 2-core machines
// here one ran a loop in 7.2 ms and the other in 11.2 ms), and which one a spawned
// program lands on follows from the order of the runs. So the programs run on one
// processor at a time, every processor in turn with the same number of rounds, each
// round in another order; the time figures are medians of the ratios within a round,
// where both programs ran on the same processor, close together.
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "common/SkfAbi/SkfApi.h"
#include "vkey/client/Client.h"

extern char** environ;

namespace {

struct Run {
  double ms = 0;
  double cpuMs = 0;  // user + system: steadier than the wall time on a busy machine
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
  run.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The processors this process may run on, lowest first.
std::vector<int> AllowedProcessors() {
  std::vector<int> processors;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &set)) processors.push_back(cpu);
    }
  }
  return processors;
}

// Pins this process, and so every program it spawns from now on, to `processor`; -1
// gives back `allowed`.
bool PinTo(int processor, const std::vector<int>& allowed) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (processor >= 0) {
    CPU_SET(processor, &set);
  } else {
    for (int cpu : allowed) CPU_SET(cpu, &set);
  }
  return ::sched_setaffinity(0, sizeof set, &set) == 0;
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
  const vkey::client::ObjectId login = vkey::bench::logIn(client, serial, "bench123");
  vkey::client::PublicKey key;
  std::string words;
  if (client.genKeyPair(serial, login, key, words) != 0) return false;
  vkey::bench::fillWithRecords(client, serial, login);
  vkey::proto::FpInfo info;
  return client.fpGetInfo(serial, info) == 0 && info.records.size() == FP_MAX_RECORDS;
}

// Ratios of the tool to the yardstick, each against its goal.
constexpr double kTimeRatioGoal = 1.1;
constexpr double kRssRatioGoal = 1.1;

struct Program {
  Program(const char* label, std::string path, const char* argument = nullptr)
      : label(label), path(std::move(path)), argument(argument) {}
  const char* label;
  std::string path;
  const char* argument;
  // One entry per counted round, the rounds of each processor together, in turn.
  std::vector<double> ms, cpuMs, rssKiB;
};

}  // namespace

// Arguments: --hold prepares the key and prints the environment a profiler needs to
// start the tool against it by hand, keeping the daemon up until standard input ends;
// --compare PATH measures another build of the tool in the same rounds (a before/after
// figure from one machine state); --rounds N: rounds on each processor (15).
int main(int argc, char** argv) {
  bool hold = false;
  std::string compare;
  int rounds = 15;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--hold") {
      hold = true;
    } else if (arg == "--compare" && i + 1 < argc) {
      compare = argv[++i];
    } else if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: bench_startup [--hold] [--compare TOOL] [--rounds N]\n");
      return 2;
    }
  }
  if (std::getenv("DISPLAY") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // No bus: the biometric-service restart at start-up fails at once, as on a machine
  // without the service, and never restarts a service of the user running the figure.
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus", 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/session_bus", 1);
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
  // The yardstick is a bare window that draws one line of Chinese text: the tool shows
  // Chinese text by default and so pays for the font database and the CJK face, which
  // the window without text never loads.
  std::vector<Program> programs = {
      {"tool", bin + "/MorvaneToolForWBF"},
      {"bare Qt window with Chinese text", bin + "/bench_bare_qt_window", "--text"},
      {"bare Qt window without text", bin + "/bench_bare_qt_window"},
  };
  if (!compare.empty()) programs.emplace_back("compared tool", compare);
  const std::vector<int> processors = AllowedProcessors();
  if (processors.empty()) {
    std::fprintf(stderr, "cannot read the processors this process may use\n");
    return 1;
  }
  const std::size_t count = programs.size();
  // The first rounds after a change of processor warm it and are not counted.
  constexpr int kWarmUp = 2;
  for (std::size_t p = 0; p < processors.size(); ++p) {
    if (!PinTo(processors[p], processors)) {
      std::fprintf(stderr, "cannot run on processor %d\n", processors[p]);
      return 1;
    }
    for (int i = 0; i < kWarmUp + rounds; ++i) {
      // Each program first, second and last in turn: a program can leave the machine
      // faster or slower for the next one.
      for (std::size_t k = 0; k < count; ++k) {
        Program& program = programs[(static_cast<std::size_t>(i) + k) % count];
        const Run run = RunToFirstPaint(program.path, program.argument);
        if (!run.ok) {
          std::fprintf(stderr, "%s did not end after its first paint\n", program.label);
          return 1;
        }
        if (i < kWarmUp) continue;
        program.ms.push_back(run.ms);
        program.cpuMs.push_back(run.cpuMs);
        program.rssKiB.push_back(static_cast<double>(run.rssKiB));
      }
    }
  }
  PinTo(-1, processors);
  double load[3] = {0, 0, 0};
  ::getloadavg(load, 3);
  std::printf(
      "start to first painted window, its CPU time and peak RSS (%s, %d rounds on each of %zu "
      "processors, load %.2f %.2f %.2f):\n",
      std::getenv("DISPLAY") ? "X display" : "offscreen", rounds, processors.size(), load[0],
      load[1], load[2]);
  const Program& tool = programs[0];
  // The median of the tool's ratio to `other` over the rounds (same processor, same round).
  auto roundRatio = [&tool](const Program& other, const std::vector<double> Program::*figure) {
    std::vector<double> ratios;
    const std::vector<double>& mine = tool.*figure;
    const std::vector<double>& theirs = other.*figure;
    for (std::size_t i = 0; i < mine.size() && i < theirs.size(); ++i) {
      ratios.push_back(mine[i] / theirs[i]);
    }
    return Median(ratios);
  };
  const double toolRss = Median(tool.rssKiB);
  for (const Program& program : programs) {
    std::printf("  %-38s", program.label);
    for (std::size_t p = 0; p < processors.size(); ++p) {
      const auto first = program.ms.begin() + static_cast<std::ptrdiff_t>(p) * rounds;
      std::printf(" %6.1f ms", Median(std::vector<double>(first, first + rounds)));
    }
    std::printf(" %6.1f ms CPU %7.0f KiB", Median(program.cpuMs), Median(program.rssKiB));
    if (&program != &tool) {
      std::printf("   tool/this: %.3f time, %.3f CPU, %.3f RSS", roundRatio(program, &Program::ms),
                  roundRatio(program, &Program::cpuMs), toolRss / Median(program.rssKiB));
    }
    std::printf("\n");
  }
  std::printf("  (times: the median on each processor in turn");
  for (int cpu : processors) std::printf(" %d", cpu);
  std::printf("; ratios: medians of the ratios within a round)\n");
  const Program& yardstick = programs[1];
  const double timeRatio = roundRatio(yardstick, &Program::ms);
  const double rssRatio = toolRss / Median(yardstick.rssKiB);
  std::printf("goals against the window with Chinese text: time ratio <= %.2f, RSS ratio <= %.2f\n",
              kTimeRatioGoal, kRssRatioGoal);
  std::string missed;
  char line[96];
  if (timeRatio > kTimeRatioGoal) {
    std::snprintf(line, sizeof line, " time ratio %.3f > %.2f;", timeRatio, kTimeRatioGoal);
    missed += line;
  }
  if (rssRatio > kRssRatioGoal) {
    std::snprintf(line, sizeof line, " RSS ratio %.3f > %.2f;", rssRatio, kRssRatioGoal);
    missed += line;
  }
  std::filesystem::remove_all(config);
  if (!missed.empty()) {
    missed.pop_back();
    std::printf("FAILED: goal missed:%s\n", missed.c_str());
    return 1;
  }
  std::printf("ok: time ratio %.3f, RSS ratio %.3f, both within their goals\n", timeRatio,
              rssRatio);
  return 0;
}
