// Figure: the key under load. N client processes each repeat a full list refresh
// through libSKF (enumerate, connect, open application and container, V_FP_GetInfo,
// close everything) while another process waits in V_FP_Register the whole time.
// Prints refreshes per second, p50/p99/p99.9 latency and the error count for
// N = 1, 8 and 32. Goals: no error at any N; with 8 clients p99 under 2 ms.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchSupport.h"

using namespace vkey::bench;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kMeasureFor = std::chrono::seconds(3);
constexpr int kWarmUpRefreshes = 20;
constexpr int kClientCounts[] = {1, 8, 32};

struct ChildReport {
  uint64_t refreshes = 0;
  uint64_t errors = 0;
  uint32_t firstError = 0;
};

bool writeAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool readAll(int fd, void* data, size_t size) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Blocks until the parent closes the start pipe.
void awaitStart(int startFd) {
  char c;
  while (::read(startFd, &c, 1) > 0) {
  }
}

// One client process: warm up, wait for the start, refresh until the time is up,
// then send the report and every latency (µs, float) to the parent.
[[noreturn]] void runClient(int startFd, int reportFd) {
  const Library lib = loadLibrary();
  ChildReport report;
  std::vector<float> micros;
  if (!lib.list || !lib.getInfo) {
    report.errors = 1;
    report.firstError = SAR_FAIL;
  } else {
    for (int i = 0; i < kWarmUpRefreshes; ++i) refreshFingerprintList(lib);
    awaitStart(startFd);
    micros.reserve(200000);
    const auto end = Clock::now() + kMeasureFor;
    for (auto now = Clock::now(); now < end;) {
      const ULONG code = refreshFingerprintList(lib);
      const auto done = Clock::now();
      micros.push_back(std::chrono::duration<float, std::micro>(done - now).count());
      ++report.refreshes;
      if (code != SAR_OK && report.errors++ == 0) report.firstError = code;
      now = done;
    }
  }
  const uint64_t count = micros.size();
  const bool sent = writeAll(reportFd, &report, sizeof report) &&
                    writeAll(reportFd, &count, sizeof count) &&
                    writeAll(reportFd, micros.data(), micros.size() * sizeof(float));
  ::_exit(sent ? 0 : 1);
}

// The process that waits in V_FP_Register (no touch ever comes, so each call waits
// its full bound) until the stop pipe closes; exits 0 when every call said "no finger".
[[noreturn]] void runRegisterWaiter(int stopFd) {
  const Library lib = loadLibrary();
  Session s;
  if (!lib.list || !lib.registerFinger || openFirstKey(lib, s) != SAR_OK) ::_exit(2);
  if (verifyPin(lib, s, "740352") != SAR_OK) ::_exit(2);
  FP_RECORD rec{};
  rec.uId = 9;
  std::strcpy(rec.name, "waiting");
  rec.uAttr = FP_ATTR_CRYPTO;
  bool allNoFinger = true;
  pollfd stop{stopFd, POLLIN, 0};
  while (::poll(&stop, 1, 0) == 0) {
    if (lib.registerFinger(s.app, &rec) != FP_ERR_NO_FINGER) allNoFinger = false;
  }
  closeSession(lib, s);
  ::_exit(allNoFinger ? 0 : 1);
}

double percentile(const std::vector<float>& sorted, double p) {
  if (sorted.empty()) return 0;
  const auto at = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1));
  return sorted[at];
}

struct Figures {
  double perSecond = 0;
  double p50 = 0, p99 = 0, p999 = 0;
  uint64_t errors = 0;
  uint32_t firstError = 0;
  bool ok = true;
};

Figures measure(int clients) {
  Figures f;
  int startPipe[2];
  if (::pipe(startPipe) != 0) return {.ok = false};
  std::vector<pid_t> pids;
  std::vector<int> reports;
  for (int i = 0; i < clients; ++i) {
    int reportPipe[2];
    if (::pipe(reportPipe) != 0) return {.ok = false};
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(startPipe[1]);
      ::close(reportPipe[0]);
      for (const int fd : reports) ::close(fd);
      runClient(startPipe[0], reportPipe[1]);
    }
    ::close(reportPipe[1]);
    if (pid < 0) return {.ok = false};
    pids.push_back(pid);
    reports.push_back(reportPipe[0]);
  }
  ::close(startPipe[0]);
  ::close(startPipe[1]);  // everyone starts now

  std::vector<float> all;
  for (size_t i = 0; i < pids.size(); ++i) {
    ChildReport report;
    uint64_t count = 0;
    if (readAll(reports[i], &report, sizeof report) && readAll(reports[i], &count, sizeof count)) {
      std::vector<float> micros(count);
      if (readAll(reports[i], micros.data(), count * sizeof(float))) {
        all.insert(all.end(), micros.begin(), micros.end());
      } else {
        f.ok = false;
      }
      f.errors += report.errors;
      if (report.errors > 0 && f.firstError == 0) f.firstError = report.firstError;
    } else {
      f.ok = false;
    }
    ::close(reports[i]);
    int status = 0;
    ::waitpid(pids[i], &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) f.ok = false;
  }
  std::sort(all.begin(), all.end());
  f.perSecond =
      static_cast<double>(all.size()) / std::chrono::duration<double>(kMeasureFor).count();
  f.p50 = percentile(all, 0.50);
  f.p99 = percentile(all, 0.99);
  f.p999 = percentile(all, 0.999);
  return f;
}

}  // namespace

int main() {
  BenchDaemon daemon;
  if (!daemon.ok()) {
    std::fprintf(stderr, "cannot start vkeyd beside this program\n");
    return 1;
  }
  int stopPipe[2];
  if (::pipe(stopPipe) != 0) return 1;
  const pid_t waiter = ::fork();
  if (waiter == 0) {
    ::close(stopPipe[1]);
    runRegisterWaiter(stopPipe[0]);
  }
  ::close(stopPipe[0]);

  bool allGood = true;
  double eightClientP99 = 0;
  // Other work on the machine moves the tail figures: say how busy it was.
  double load = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  std::printf("list refresh through libSKF while another process waits in V_FP_Register\n");
  std::printf("(%ld cores, load average %.2f at start)\n", ::sysconf(_SC_NPROCESSORS_ONLN), load);
  for (const int clients : kClientCounts) {
    const Figures f = measure(clients);
    if (!f.ok) {
      std::fprintf(stderr, "N=%d: a client process failed\n", clients);
      allGood = false;
    }
    std::printf(
        "N=%-2d  %8.0f refreshes/s  p50 %6.0f us  p99 %6.0f us  p99.9 %6.0f us  errors %llu",
        clients, f.perSecond, f.p50, f.p99, f.p999, static_cast<unsigned long long>(f.errors));
    if (f.errors > 0) std::printf(" (first 0x%08X)", f.firstError);
    std::printf("\n");
    if (f.errors > 0) allGood = false;
    if (clients == 8) eightClientP99 = f.p99;
  }
  ::close(stopPipe[1]);
  int status = 0;
  ::waitpid(waiter, &status, 0);
  const bool waited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::printf("register waiter: %s\n",
              waited ? "waited throughout, every call answered \"no finger\""
                     : "FAILED (a call answered something other than \"no finger\")");
  const bool fast = eightClientP99 < 2000;
  std::printf("goals: no error at any N: %s; 8 clients p99 < 2000 us: %s\n",
              allGood && waited ? "met" : "NOT met", fast ? "met" : "NOT met");
  return allGood && waited && fast ? 0 : 1;
}
