#include "OsVersion.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<int> g_testCode{-1};
}

int GetOsVersionCode() {
  int code = g_testCode.load(std::memory_order_relaxed);
  // This host is not one of the listed versions.
  return code >= 0 ? code : 0;
}

void SetOsVersionCodeForTest(int code) {
  g_testCode.store(code, std::memory_order_relaxed);
}

}  // namespace platform
