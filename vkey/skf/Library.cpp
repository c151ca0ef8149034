#include "vkey/skf/Library.h"

#include <pthread.h>

#include <cstring>
#include <thread>

namespace vkey::skf {

namespace {

// A child process must not talk over its parent's sockets: the answers could go to
// either process, and the daemon would take the child for the parent.
void beforeFork() {
  handles().lockForFork();
  daemon().beforeFork();
}

void afterForkInParent() {
  daemon().afterForkInParent();
  handles().unlockAfterFork();
}

void afterForkInChild() {
  daemon().afterForkInChild();
  handles().unlockAfterFork();
}

}  // namespace

client::Client& daemon() {
  // Never destroyed: a fork handler or a call at exit may still reach it.
  static client::Client* const instance = [] {
    auto* made = new client::Client;
    ::pthread_atfork(&beforeFork, &afterForkInParent, &afterForkInChild);
    return made;
  }();
  return *instance;
}

HandleTable& handles() {
  static HandleTable* const table = new HandleTable;
  return *table;
}

ULONG sensorResult(uint32_t code) {
  if (code == client::kNoDaemon) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    return SAR_DEVICE_REMOVED;
  }
  return code;
}

std::optional<std::string> boundedString(const char* s, size_t maxLen) {
  if (s == nullptr) return std::nullopt;
  const size_t n = ::strnlen(s, maxLen + 1);
  if (n > maxLen) return std::nullopt;
  return std::string(s, n);
}

std::optional<secrets::SecretString> boundedSecret(const char* s, size_t maxLen) {
  if (s == nullptr) return std::nullopt;
  const size_t n = ::strnlen(s, maxLen + 1);
  if (n > maxLen) return std::nullopt;
  return secrets::SecretString(std::string_view(s, n));
}

}  // namespace vkey::skf
