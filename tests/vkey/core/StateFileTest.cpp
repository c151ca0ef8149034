#include "vkey/core/StateFile.h"

#include <gtest/gtest.h>

#include <thread>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "TempDir.h"
#include "vkey/core/SetAside.h"
#include "vkey/core/Sm4Stream.h"

namespace vkey {
namespace {

using test::NewKey;
using test::ReadFile;
using test::Reopen;
using test::TempDir;

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::trunc) << text;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Replaces the checksum line so that only the edited content is at fault.
std::string Resign(std::string text) {
  return SignStateText(text.substr(0, text.rfind("sha256 ")));
}

// Adds a line just above the checksum line.
std::string WithLine(const std::string& text, const std::string& line) {
  return Resign(Replace(text, "sha256 ", line + "\nsha256 "));
}

TEST(StateFile, NamesAndDirectory) {
  TempDir dir;
  KeyOptions options;
  options.vendorId = 0x2FD1;
  options.productId = 0x00AB;
  auto key = NewKey(dir, "Ab12", options);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->DeviceInterfaceName(),
            "\\\\?\\USB#VID_2FD1&PID_00AB#Ab12#{A4304971-5FE6-4A35-8223-550C7F9C8F0E}");
  EXPECT_EQ(key->DeviceInstanceId(), "USB\\VID_2FD1&PID_00AB\\Ab12");
  EXPECT_EQ(VirtualKey::CheckApplication("DEFAULT"), SAR_OK);
  EXPECT_EQ(VirtualKey::CheckApplication("OTHER"), SAR_APPLICATION_NOT_EXISTS);
  EXPECT_EQ(VirtualKey::CheckContainer("DEFAULT"), SAR_OK);
  EXPECT_EQ(VirtualKey::CheckContainer("default"), SAR_FILE_NOT_EXIST);

  ASSERT_TRUE(NewKey(dir, "K2"));
  WriteFile(dir.path() / "K3.vkey.corrupt-1", "x");
  WriteFile(dir.path() / "K4.vkey.tmp", "x");
  EXPECT_EQ(ListKeySerials(dir.path()), (std::vector<std::string>{"Ab12", "K2"}));
  EXPECT_TRUE(IsValidSerial(NewSerial()));

  OpenResult again = VirtualKey::Create(StateFileFor(dir.path(), "K2"), {});
  EXPECT_EQ(again.code, SAR_FILE_ALREADY_EXIST);
  EXPECT_EQ(VirtualKey::Open(StateFileFor(dir.path(), "K9")).code, SAR_FILE_NOT_EXIST);
  KeyOptions badSerial;
  badSerial.serial = "no/slash";
  EXPECT_EQ(VirtualKey::Create(dir.path() / "x.vkey", badSerial).code, SAR_INVALIDPARAMERR);
}

TEST(StateFile, PluggedFlagAndResetPersist) {
  TempDir dir;
  auto key = NewKey(dir, "K1");
  ASSERT_TRUE(key);
  std::string words;
  ECCPUBLICKEYBLOB blob{};
  ASSERT_EQ(key->GenerateKeyPair(&words, &blob), SAR_OK);
  ASSERT_EQ(key->SetPlugged(false), SAR_OK);
  uint32_t left = 0;
  ASSERT_EQ(key->ChangePin("740352", "123456", &left), SAR_OK);
  key.reset();

  key = Reopen(dir, "K1");
  ASSERT_TRUE(key);
  EXPECT_FALSE(key->IsPlugged());
  ASSERT_EQ(key->Reset(), SAR_OK);
  key.reset();
  key = Reopen(dir, "K1");
  ASSERT_TRUE(key);
  const KeyStatus status = key->GetKeyStatus();
  EXPECT_EQ(status.serial, "K1");
  EXPECT_FALSE(status.plugged);
  EXPECT_TRUE(status.pinDefault);
  EXPECT_FALSE(status.hasKeyPair);
  EXPECT_EQ(key->ExportPublicKey(&blob), SAR_KEYNOTFOUNTERR);
}

TEST(StateFile, FailedWriteLeavesTheKeyUnchanged) {
  TempDir dir;
  auto key = NewKey(dir, "K1");
  ASSERT_TRUE(key);
  // A folder where the temp file should go makes the save fail.
  std::filesystem::path temp = key->StateFile();
  temp += ".tmp";
  std::filesystem::create_directory(temp);
  EXPECT_EQ(key->SetPlugged(false), SAR_WRITEFILEERR);
  EXPECT_TRUE(key->IsPlugged());
  uint32_t left = 0;
  EXPECT_EQ(key->VerifyPin("000000", &left), SAR_WRITEFILEERR);
  PinInfo info;
  key->GetPinInfo(&info);
  EXPECT_EQ(info.remainingRetries, 10u);
}

// Folder syncs that fail: every call, or only the first one.
std::atomic<int> g_syncCalls{0};
int FailingSync(int) {
  ++g_syncCalls;
  errno = EIO;
  return -1;
}
int FailingOnceSync(int fd) {
  return ++g_syncCalls == 1 ? FailingSync(fd) : ::fsync(fd);
}

// Puts the real folder sync back however the test ends.
struct FolderSyncSwap {
  explicit FolderSyncSwap(FolderSyncFunction sync) : previous(SetFolderSyncForTesting(sync)) {
    g_syncCalls = 0;
  }
  ~FolderSyncSwap() { SetFolderSyncForTesting(previous); }
  FolderSyncFunction previous;
};

TEST(StateFile, RenameIsTheCommitPointWhenTheFolderSyncFails) {
  TempDir dir;
  auto key = NewKey(dir, "K1");
  ASSERT_TRUE(key);
  {
    FolderSyncSwap swap(&FailingSync);
    uint32_t left = 0;
    // The new PIN is renamed into place: the key must answer success and use it.
    EXPECT_EQ(key->ChangePin("740352", "246810", &left), SAR_OK);
    EXPECT_EQ(key->VerifyPin("246810", &left), SAR_OK);

    KeyState state;
    std::string error, warning;
    ASSERT_TRUE(ParseState(ReadFile(key->StateFile()), &state, &error)) << error;
    state.plugged = false;
    g_syncCalls = 0;
    EXPECT_TRUE(SaveStateFile(key->StateFile(), state, &error, &warning));
    EXPECT_EQ(g_syncCalls.load(), 2) << "the folder sync is tried twice";
    EXPECT_NE(warning.find("could not be synced"), std::string::npos) << warning;
  }
  {
    FolderSyncSwap swap(&FailingOnceSync);
    KeyState state;
    std::string error, warning = "stale";
    ASSERT_TRUE(ParseState(ReadFile(key->StateFile()), &state, &error)) << error;
    EXPECT_TRUE(SaveStateFile(key->StateFile(), state, &error, &warning));
    EXPECT_EQ(warning, "") << "a second sync that works leaves nothing to report";
  }
  // What a restart loads agrees with what the key answered.
  auto reopened = Reopen(dir, "K1");
  ASSERT_TRUE(reopened);
  uint32_t left = 0;
  EXPECT_EQ(reopened->VerifyPin("246810", &left), SAR_OK);
  EXPECT_FALSE(reopened->IsPlugged());
}

TEST(StateFile, UnreadableFilesAreMovedAsideAndReported) {
  TempDir dir;
  auto key = NewKey(dir, "K1");
  ASSERT_TRUE(key);
  std::string words;
  ECCPUBLICKEYBLOB blob{};
  ASSERT_EQ(key->GenerateKeyPair(&words, &blob), SAR_OK);
  const std::filesystem::path path = key->StateFile();
  key.reset();
  const std::string good = ReadFile(path);
  ASSERT_TRUE(Reopen(dir, "K1"));

  std::string flipped = good;
  flipped[20] ^= 0x01;
  const std::string kBad[] = {
      "",
      "garbage\n",
      flipped,
      good.substr(0, good.size() / 2),
      std::string(kMaxStateFileBytes + 1, '\n'),
      Resign(Replace(good, "vkey-state 1", "vkey-state 2")),
      Resign(Replace(good, "pin_retries 10", "pin_retries 11")),
      Resign(Replace(good, "pin_retries 10", "pin_retries 10\npin_retries 9")),
      Resign(Replace(good, "pin_retries 10\n", "")),
      Resign(Replace(good, "plugged 1", "plugged 1 1")),
      Resign(Replace(good, "plugged 1", "colour 1")),
      Resign(Replace(good, "pin_iterations 100000", "pin_iterations 1000")),
      // A count that would make every PIN check take seconds.
      Resign(Replace(good, "pin_iterations 100000", "pin_iterations 10000000")),
      // Another key's file under this name: two keys would share a serial.
      Resign(Replace(good, "serial K1", "serial K2")),
      Resign(Replace(good, "private_key ", "private_key 00")),
      WithLine(good, "record 12 1 61 - 61"),
      WithLine(good, "record 1 1 61 - -"),
  };
  for (const std::string& text : kBad) {
    SCOPED_TRACE(&text - kBad);
    WriteFile(path, text);
    OpenResult result = VirtualKey::Open(path);
    EXPECT_EQ(result.code, SAR_READFILEERR);
    EXPECT_FALSE(result.key);
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_FALSE(result.movedAsideTo.empty());
    EXPECT_EQ(ReadFile(result.movedAsideTo), text);
    std::filesystem::remove(result.movedAsideTo);
  }
  // The re-signed file itself is accepted, so each case above fails for its edit alone.
  WriteFile(path, Resign(good));
  EXPECT_EQ(VirtualKey::Open(path).code, SAR_OK);
  WriteFile(path, WithLine(good, "record 1 5 61 532d312d32322d312d31303030 7468756d62"));
  OpenResult withRecord = VirtualKey::Open(path);
  ASSERT_EQ(withRecord.code, SAR_OK);
  const KeyStatus status = withRecord.key->GetKeyStatus();
  ASSERT_EQ(status.records.size(), 1u);
  EXPECT_EQ(status.records[0].owner, "S-1-22-1-1000");
  EXPECT_EQ(status.records[0].finger, "thumb");
}

}  // namespace
}  // namespace vkey

namespace vkey {
namespace {

// Seeded mutations of a valid file, re-signed so that the field parser itself is
// exercised: nothing crashes, and whatever is accepted saves and loads back the same.
TEST(StateFile, ParserSurvivesResignedMutations) {
  TempDir dir;
  auto key = test::NewKey(dir, "K1");
  ASSERT_TRUE(key);
  std::string words;
  ECCPUBLICKEYBLOB blob{};
  ASSERT_EQ(key->GenerateKeyPair(&words, &blob), SAR_OK);
  FP_RECORD record{1, "name", FP_ATTR_CRYPTO};
  for (int i = 0; i < 4; ++i) {
    key->Touch("thumb");
    ASSERT_EQ(key->Register(record), SAR_OK);
  }
  const std::string good = ReadFile(key->StateFile());
  const std::string alphabet = "0123456789abcdefABCDEF -\n\x01\xff";

  std::mt19937 random(12345);
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = good.substr(0, good.rfind("sha256 "));
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const size_t at = random() % text.size();
      switch (random() % 3) {
        case 0:
          text[at] = alphabet[random() % alphabet.size()];
          break;
        case 1:
          text.erase(at, 1 + random() % 8);
          break;
        default:
          text.insert(at, 1, alphabet[random() % alphabet.size()]);
      }
    }
    KeyState parsed;
    std::string error;
    if (!ParseState(Resign(text + "sha256 \n"), &parsed, &error)) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    ++accepted;
    KeyState again;
    ASSERT_TRUE(ParseState(SerializeState(parsed), &again, &error)) << error;
    EXPECT_EQ(SerializeState(again), SerializeState(parsed));
  }
  EXPECT_GT(accepted, 0);  // some harmless edits (a hex digit of a hash) are valid
}

}  // namespace
}  // namespace vkey

namespace vkey {
namespace {

std::vector<uint8_t> EcbCryptogram(std::string_view key, std::span<const uint8_t> challenge) {
  auto sm4 = Sm4Stream::Start(
      true, Sm4Mode::Ecb, {reinterpret_cast<const uint8_t*>(key.data()), key.size()}, {}, false);
  std::vector<uint8_t> out;
  sm4->Update(challenge, &out);
  sm4->Final(&out);
  return out;
}

// Keys saved before the device authentication key and the label existed carry neither
// line: they load with the defaults, and a key that keeps the defaults writes neither.
TEST(StateFile, TokenSettingsAreSavedOnlyOnceChanged) {
  test::TempDir dir;
  auto key = test::NewKey(dir, "K1");
  ASSERT_TRUE(key);
  const std::string fresh = test::ReadFile(key->StateFile());
  EXPECT_EQ(fresh.find("dev_auth_key"), std::string::npos);
  EXPECT_EQ(fresh.find("label"), std::string::npos);
  const std::vector<uint8_t> challenge(16, 0x42);
  EXPECT_EQ(key->AuthenticateDevice(challenge, EcbCryptogram("1234567812345678", challenge)),
            SAR_OK);
  EXPECT_EQ(key->Label(), "vkey");

  const std::string newKey = "abcdefghijklmnop";
  ASSERT_EQ(key->ChangeDevAuthKey({reinterpret_cast<const uint8_t*>(newKey.data()), 16}), SAR_OK);
  ASSERT_EQ(key->SetLabel("desk"), SAR_OK);
  EXPECT_EQ(key->SetLabel(std::string(32, 'x')), SAR_NAMELENERR);
  key.reset();
  key = test::Reopen(dir, "K1");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->AuthenticateDevice(challenge, EcbCryptogram("1234567812345678", challenge)),
            SAR_FAIL);
  EXPECT_EQ(key->AuthenticateDevice(challenge, EcbCryptogram(newKey, challenge)), SAR_OK);
  EXPECT_EQ(key->Label(), "desk");

  ASSERT_EQ(key->Reset(), SAR_OK);
  EXPECT_EQ(key->AuthenticateDevice(challenge, EcbCryptogram("1234567812345678", challenge)),
            SAR_OK);
  EXPECT_EQ(key->Label(), "vkey");
}

// Guessing the device authentication key gets slower with every wrong answer, and
// neither a restart of the daemon nor the right answer during the wait undoes that.
TEST(StateFile, WrongDeviceAuthenticationsAreCountedAcrossRestarts) {
  test::TempDir dir;
  auto key = test::NewKey(dir, "K1");
  ASSERT_TRUE(key);
  const std::vector<uint8_t> challenge(16, 0x42);
  const std::vector<uint8_t> right = EcbCryptogram("1234567812345678", challenge);
  const std::vector<uint8_t> wrong = EcbCryptogram("0000000000000000", challenge);
  for (uint32_t i = 0; i < kDevAuthFreeFailures; ++i) {
    EXPECT_EQ(key->AuthenticateDevice(challenge, wrong), SAR_FAIL);
  }
  EXPECT_EQ(key->DevAuthFailures(), kDevAuthFreeFailures);
  // The wait has begun: even the right answer is refused, unchecked and uncounted.
  EXPECT_EQ(key->AuthenticateDevice(challenge, right), SAR_FAIL);
  EXPECT_EQ(key->DevAuthFailures(), kDevAuthFreeFailures);
  EXPECT_NE(test::ReadFile(key->StateFile()).find("dev_auth_failures 3\n"), std::string::npos);

  key.reset();
  key = test::Reopen(dir, "K1");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->DevAuthFailures(), kDevAuthFreeFailures);
  EXPECT_EQ(key->AuthenticateDevice(challenge, right), SAR_FAIL) << "a restart forgave the wait";
  std::this_thread::sleep_for(VirtualKey::DevAuthDelay(kDevAuthFreeFailures) +
                              std::chrono::milliseconds(20));
  EXPECT_EQ(key->AuthenticateDevice(challenge, right), SAR_OK);
  EXPECT_EQ(key->DevAuthFailures(), 0u);
  EXPECT_EQ(test::ReadFile(key->StateFile()).find("dev_auth_failures"), std::string::npos);

  // The wait doubles with each further failure, up to its ceiling.
  EXPECT_EQ(VirtualKey::DevAuthDelay(kDevAuthFreeFailures - 1), std::chrono::milliseconds(0));
  EXPECT_EQ(VirtualKey::DevAuthDelay(kDevAuthFreeFailures + 1), 2 * kDevAuthFirstDelay);
  EXPECT_EQ(VirtualKey::DevAuthDelay(kDevAuthMaxFailures), kDevAuthMaxDelay);
}

// A file as the daemon wrote it before any later change (tests/vkey/core/data): it
// must load with everything it held, and save back byte for byte.
TEST(StateFile, AFileOfTheFirstFormatLoadsUnchanged) {
  TempDir dir;
  const std::string serial = "VK1A2B3C4D5E";
  const std::filesystem::path fixture =
      std::filesystem::path(VKEY_TEST_DATA_DIR) / (serial + ".vkey");
  const std::string text = ReadFile(fixture);
  ASSERT_FALSE(text.empty()) << fixture;
  WriteFile(StateFileFor(dir.path(), serial), text);

  KeyState parsed;
  std::string error;
  ASSERT_TRUE(ParseState(text, &parsed, &error)) << error;
  EXPECT_EQ(SerializeState(parsed), text);

  auto key = Reopen(dir, serial);
  ASSERT_TRUE(key);
  const KeyStatus status = key->GetKeyStatus();
  EXPECT_EQ(status.serial, serial);
  EXPECT_EQ(status.vendorId, 0x2FD0);
  EXPECT_FALSE(status.plugged);
  EXPECT_FALSE(status.pinDefault);
  EXPECT_EQ(status.pinRetriesLeft, 9u);
  ASSERT_EQ(status.records.size(), 2u);
  EXPECT_EQ(status.records[0].id, 2u);
  EXPECT_EQ(status.records[0].name, "right index");
  EXPECT_EQ(status.records[0].attr, static_cast<uint32_t>(FP_ATTR_CRYPTO));
  EXPECT_EQ(status.records[1].id, 5u);
  EXPECT_EQ(status.records[1].owner, "S-1-22-1-1000");
  EXPECT_EQ(status.records[1].finger, "left-ring");
  // The key pair the words "legal winner thank ... yellow" make.
  ECCPUBLICKEYBLOB blob{};
  ASSERT_EQ(key->ExportPublicKey(&blob), SAR_OK);
  EXPECT_EQ(test::ToHex(blob.XCoordinate + 32, 32),
            "a86c60f3690b63ae8f8f1f2f76ed49d5de4468f7289db28eb77ce763db80e9a9");
  EXPECT_EQ(test::ToHex(blob.YCoordinate + 32, 32),
            "ede53a35982005b827061c233fbd2975b2494d936b68ae642727e5d73157004d");
  uint32_t left = 0;
  EXPECT_EQ(key->VerifyPin("135790", &left), SAR_OK);
  // It had no administrator PIN: it gets the factory one, saved at once.
  EXPECT_NE(ReadFile(StateFileFor(dir.path(), serial)).find("admin_pin_hash"), std::string::npos);
  EXPECT_EQ(key->VerifyAdminPin("12345678", &left), SAR_OK);
  EXPECT_EQ(left, 10u);
  // Nor a login key: it gets a new one, saved at once, the same on every later load.
  std::array<uint8_t, 32> x{}, y{}, again{}, againY{};
  key->LoginPublicKey(&x, &y);
  EXPECT_NE(x, (std::array<uint8_t, 32>{}));
  EXPECT_NE(ReadFile(StateFileFor(dir.path(), serial)).find("login_key "), std::string::npos);
  key.reset();
  Reopen(dir, serial)->LoginPublicKey(&again, &againY);
  EXPECT_EQ(again, x);
}

// An administrator PIN is saved whole or the file is not the key's.
TEST(StateFile, AnIncompleteAdministratorPinIsRefused) {
  TempDir dir;
  auto key = test::NewKey(dir, "K1");
  ASSERT_TRUE(key);
  const std::string text = ReadFile(key->StateFile());
  KeyState parsed;
  std::string error;
  ASSERT_TRUE(ParseState(text, &parsed, &error)) << error;
  EXPECT_TRUE(parsed.hasAdminPin);
  const size_t line = text.find("admin_pin_retries ");
  ASSERT_NE(line, std::string::npos);
  std::string body = text.substr(0, text.rfind("sha256 "));
  body.erase(line, body.find('\n', line) + 1 - line);
  EXPECT_FALSE(ParseState(SignStateText(body), &parsed, &error));
  EXPECT_EQ(error, "incomplete administrator PIN");
}

// Copies set aside may hold a private key in the clear: only the newest few of each
// key's file stay, and nothing else in the folder is touched.
TEST(StateFile, OnlyTheNewestCopiesSetAsideAreKept) {
  TempDir dir;
  const std::filesystem::path path = StateFileFor(dir.path(), "K1");
  const std::filesystem::path otherKeys = dir.path() / "K2.vkey.corrupt-1";
  const std::filesystem::path notOurs = dir.path() / "K1.vkey.corrupt-notes";
  WriteFile(otherKeys, "K2's");
  WriteFile(notOurs, "a person's notes");
  // One made long ago, then five in quick succession (some share a second).
  WriteFile(dir.path() / "K1.vkey.corrupt-1000", "old");
  std::vector<std::filesystem::path> aside;
  for (int i = 1; i <= 5; ++i) {
    WriteFile(path, "bad " + std::to_string(i) + "\n");
    OpenResult result = VirtualKey::Open(path);
    ASSERT_EQ(result.code, SAR_READFILEERR);
    ASSERT_FALSE(result.movedAsideTo.empty());
    aside.push_back(result.movedAsideTo);
  }
  std::set<std::string> kept;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("K1.vkey.corrupt-", 0) == 0 && name != notOurs.filename()) {
      kept.insert(ReadFile(entry.path()));
    }
  }
  EXPECT_EQ(kept, (std::set<std::string>{"bad 3\n", "bad 4\n", "bad 5\n"}));
  EXPECT_EQ(kKeptCorruptCopies, 3u);
  EXPECT_EQ(ReadFile(otherKeys), "K2's");
  EXPECT_EQ(ReadFile(notOurs), "a person's notes");
  EXPECT_EQ(ReadFile(aside.back()), "bad 5\n");
}

}  // namespace
}  // namespace vkey
