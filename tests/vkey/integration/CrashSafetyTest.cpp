// The daemon is killed with SIGKILL at random moments during a stream of changes;
// after a restart the state must load cleanly and hold every answered change.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "DaemonFixture.h"

namespace vkey::test {
namespace {

using Clock = std::chrono::steady_clock;

// Keys the test creates at most, well inside what the daemon hosts, however many
// rounds a fast machine fits into the test's time.
constexpr size_t kKeyBudget = 32;

// VKEY_CRASH_SEED replays a run; otherwise a fresh seed, printed either way.
uint32_t crashSeed() {
  const char* given = std::getenv("VKEY_CRASH_SEED");
  const uint32_t seed = given && *given ? static_cast<uint32_t>(std::strtoul(given, nullptr, 10))
                                        : std::random_device{}();
  std::printf("crash-safety seed %u (replay with VKEY_CRASH_SEED=%u)\n", seed, seed);
  std::fflush(stdout);
  return seed;
}

// What the test knows of the keys: the answered state, and the one change that was
// in flight when the daemon died (it may or may not have landed).
struct Expected {
  std::string pin = "740352";
  std::optional<std::string> pendingPin;
  bool plugged = true;
  std::optional<bool> pendingPlug;
  std::set<std::string> created;
};

class CrashSafetyTest : public KeyFixture {
 protected:
  // Runs changes until one fails because the daemon is gone.
  void changeUntilKilled(Expected& e, int& counter) {
    for (;;) {
      int kind = counter++ % 3;
      if (kind == 2 && e.created.size() >= kKeyBudget) kind = 0;
      if (kind == 0) {
        const std::string next = "p" + std::to_string(100000 + counter);
        uint32_t left = 0;
        const uint32_t code = client.changePin(mainKey, e.pin, next, left);
        if (code == client::kNoDaemon) {
          e.pendingPin = next;
          return;
        }
        ASSERT_EQ(code, SAR_OK);
        e.pin = next;
      } else if (kind == 1) {
        const bool next = !e.plugged;
        const uint32_t code = next ? client.plug(sideKey) : client.unplug(sideKey);
        if (code == client::kNoDaemon) {
          e.pendingPlug = next;
          return;
        }
        ASSERT_EQ(code, SAR_OK);
        e.plugged = next;
      } else {
        std::string serial;
        const uint32_t code = client.createKey(0, 0, 0, serial);
        if (code == client::kNoDaemon) return;
        ASSERT_EQ(code, SAR_OK);
        e.created.insert(serial);
      }
    }
  }

  void checkState(Expected& e) {
    for (const auto& entry : std::filesystem::directory_iterator(stateDir)) {
      EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos)
          << "a state file could not be read after the crash: " << entry.path();
    }
    std::vector<proto::KeyStatus> keys;
    ASSERT_EQ(client.status(keys), SAR_OK);
    std::set<std::string> present;
    for (const auto& k : keys) {
      present.insert(k.key.serial);
      if (k.key.serial == sideKey) {
        EXPECT_TRUE(k.key.plugged == e.plugged ||
                    (e.pendingPlug && k.key.plugged == *e.pendingPlug));
        e.plugged = k.key.plugged;
      }
    }
    for (const std::string& s : e.created) EXPECT_TRUE(present.count(s)) << "lost key " << s;

    uint32_t left = 0;
    uint32_t code = client.verifyPin(mainKey, e.pin, left);
    if (code != SAR_OK && e.pendingPin) {
      code = client.verifyPin(mainKey, *e.pendingPin, left);
      if (code == SAR_OK) e.pin = *e.pendingPin;
    }
    EXPECT_EQ(code, SAR_OK) << "the PIN is neither the answered one nor the one in flight";
    e.pendingPin.reset();
    e.pendingPlug.reset();
  }

  std::string mainKey;
  std::string sideKey;
};

TEST_F(CrashSafetyTest, KilledDaemonKeepsEveryAnsweredChange) {
  mainKey = firstSerial();
  ASSERT_EQ(client.createKey(0, 0, 0, sideKey), SAR_OK);
  Expected e;
  e.created = {mainKey, sideKey};
  const uint32_t seed = crashSeed();
  SCOPED_TRACE("VKEY_CRASH_SEED=" + std::to_string(seed));
  std::mt19937 rng(seed);
  int counter = 0;
  int rounds = 0;
  const auto end = Clock::now() + std::chrono::seconds(15);
  while (Clock::now() < end) {
    const auto delay = std::chrono::milliseconds(5 + rng() % 400);
    std::thread killer([&] {
      std::this_thread::sleep_for(delay);
      daemon.crash();
    });
    changeUntilKilled(e, counter);
    killer.join();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(daemon.start(stateDir));
    checkState(e);
    ++rounds;
  }
  EXPECT_GT(rounds, 3);
  EXPECT_GT(counter, rounds);
  EXPECT_LE(e.created.size(), kKeyBudget);
}

}  // namespace
}  // namespace vkey::test
