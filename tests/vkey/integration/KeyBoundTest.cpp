// The daemon hosts at most as many keys as one listing can carry.
#include <cstdio>

#include "DaemonFixture.h"
#include "vkey/core/StateFile.h"
#include "vkey/core/VirtualKey.h"
#include "vkey/daemon/KeyHost.h"

namespace vkey::test {
namespace {

namespace fs = std::filesystem;

// count key files K000, K001, ... in dir, copies of one factory key under new serials.
void writeKeyFiles(const fs::path& dir, int count) {
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms::owner_all);  // a daemon serves only a private folder
  const fs::path model = dir / "model";
  fs::create_directories(model);
  KeyOptions options;
  options.serial = "MODEL";
  ASSERT_TRUE(VirtualKey::Create(StateFileFor(model, "MODEL"), options).key);
  KeyState state;
  std::string error;
  fs::path aside;
  ASSERT_EQ(LoadStateFile(StateFileFor(model, "MODEL"), &state, &error, &aside), LoadResult::kOk);
  fs::remove_all(model);
  for (int i = 0; i < count; ++i) {
    char serial[16];  // room for any int, so the serial is never cut short
    std::snprintf(serial, sizeof serial, "K%03d", i);
    state.serial = serial;
    ASSERT_TRUE(SaveStateFile(StateFileFor(dir, serial), state, &error)) << error;
  }
}

TEST(KeyBound, AFolderWithTooManyKeysLoadsTheFirstByOrderAndReportsTheRest) {
  const fs::path dir = processRoot() / "bound-load";
  writeKeyFiles(dir, static_cast<int>(daemon::kMaxHostedKeys) + 2);
  if (::testing::Test::HasFatalFailure()) return;

  daemon::EventHub events;
  daemon::KeyHost host(dir, std::string(kFactoryPin), events);
  std::vector<std::string> problems;
  ASSERT_TRUE(host.load(problems));
  const std::vector<VirtualKey*> keys = host.all();
  ASSERT_EQ(keys.size(), daemon::kMaxHostedKeys);
  EXPECT_EQ(keys.front()->Serial(), "K000");
  EXPECT_EQ(keys.back()->Serial(), "K063");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("not loaded: 2 key file(s) from K064 on"), std::string::npos)
      << problems[0];

  // No room for one more, and nothing is written for it.
  std::string serial;
  EXPECT_EQ(host.create(KeyOptions{}, serial), SAR_NO_ROOM);
  EXPECT_EQ(ListKeySerials(dir).size(), daemon::kMaxHostedKeys + 2);
}

TEST_F(KeyFixture, NewKeyBeyondTheBoundIsRefusedInWords) {
  daemon.stop();
  stateDir = processRoot() / "bound-full";
  writeKeyFiles(stateDir, static_cast<int>(daemon::kMaxHostedKeys) - 1);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(daemon.start(stateDir));

  std::string serial;
  ASSERT_EQ(client.createKey(0, 0, 0, serial), SAR_OK);  // the last place
  EXPECT_EQ(client.createKey(0, 0, 0, serial), SAR_NO_ROOM);

  const CommandResult made = runVkey({"--json", "new"});
  EXPECT_EQ(made.exitCode, 1);
  EXPECT_NE(made.out.find("already hosts 64 keys"), std::string::npos) << made.out;

  // Every listing of the full daemon still answers.
  const CommandResult status = runVkey({"--json", "status"});
  EXPECT_EQ(status.exitCode, 0) << status.out;
  std::vector<proto::KeyInfo> keys;
  ASSERT_EQ(client.listKeys(keys), SAR_OK);
  EXPECT_EQ(keys.size(), daemon::kMaxHostedKeys);
  std::vector<proto::UnitInfo> units;
  ASSERT_EQ(client.listUnits(units), SAR_OK);
  EXPECT_EQ(units.size(), daemon::kMaxHostedKeys);
}

}  // namespace
}  // namespace vkey::test
