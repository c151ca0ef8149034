/*
 * Holds one replaceable ending for the process under a mutex; ending the process calls it, or
 * exits directly when it is empty.
 */
#include "MorvaneToolForWBF/logon/ProcessExit.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace logon {
namespace {

struct Ending {
  std::mutex mutex;
  std::function<void(int)> replaced;
};

Ending& CurrentEnding() {
  static Ending ending;
  return ending;
}

}  // namespace

void EndProcess(int code) {
  std::function<void(int)> replaced;
  {
    // Copied so the call runs unlocked: an ending that calls SetProcessEnding would otherwise
    // deadlock.
    std::lock_guard lock(CurrentEnding().mutex);
    replaced = CurrentEnding().replaced;
  }
  if (replaced) {
    replaced(code);
    return;
  }
  // Null flushes all open output streams, which _Exit need not do.
  std::fflush(nullptr);
  std::_Exit(code);
}

void SetProcessEnding(std::function<void(int)> ending) {
  std::lock_guard lock(CurrentEnding().mutex);
  CurrentEnding().replaced = std::move(ending);
}

}  // namespace logon
