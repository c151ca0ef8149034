// The key's own rule: what changes or reveals the owner's assets (enrolling, binding,
// the key pair, the label, login templates) happens only for the caller's application
// in the user state, made by the right PIN or a match of a finger bound for encryption.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <optional>
#include <sstream>

#include "DaemonFixture.h"
#include "vkey/client/TokenClient.h"
#include "vkey/protocol/WinBioCodes.h"

namespace vkey::test {
namespace {

constexpr char kOwnerPin[] = "740352";
constexpr char kOwnerIdentity[] = "S-1-22-1-1000";
constexpr char kKnownWords[] =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
    "about";

FP_RECORD cryptoRecord(ULONG id, const char* name) {
  FP_RECORD rec{};
  rec.uId = id;
  std::strncpy(rec.name, name, sizeof rec.name - 1);
  rec.uAttr = FP_ATTR_CRYPTO;
  return rec;
}

std::vector<uint8_t> vendorFrame(uint8_t command, uint8_t parameter) {
  std::vector<uint8_t> f(512, 0);
  const uint8_t head[] = {0x53, 0x01, 0x10, 0x33};
  std::copy(head, head + 4, f.begin());
  f[9] = command;
  f[10] = parameter;
  f[11] = 0x02;
  f[12] = 0x01;
  f[14] = 0x01;
  return f;
}

uint32_t vendorStatus(const std::vector<uint8_t>& response) {
  if (response.size() < 12) return 0;
  return response[8] | response[9] << 8 | response[10] << 16 |
         static_cast<uint32_t>(response[11]) << 24;
}

class UserState : public KeyFixture {
 protected:
  void SetUp() override {
    KeyFixture::SetUp();
    if (HasFatalFailure()) return;
    serial = firstSerial();
    // The owner's key: a key pair, "thumb" bound for encryption as record 0, and a
    // login template of another user as record 4, all made in the user state.
    const UserLogin owner(client, serial);
    ASSERT_EQ(owner.result(), SAR_OK);
    client::PublicKey key{};
    std::string words;
    ASSERT_EQ(client.genKeyPair(serial, owner.id(), key, words), SAR_OK);
    for (int i = 0; i < 4; ++i) {
      ASSERT_EQ(client.touch(serial, "thumb", false), SAR_OK);
      ASSERT_EQ(client.fpRegister(serial, 0, "thumb", FP_ATTR_CRYPTO, owner.id()), SAR_OK);
      ASSERT_EQ(client.lift(serial), SAR_OK);
    }
    ASSERT_EQ(client.enrollBegin(serial, kOwnerIdentity, 5), kWinBioOk);
    for (int i = 0; i < 4; ++i) {
      ASSERT_EQ(client.touch(serial, "ring", false), SAR_OK);
      uint32_t reject = 0;
      client.enrollCapture(serial, reject);
      ASSERT_EQ(client.lift(serial), SAR_OK);
    }
    ASSERT_EQ(client.enrollCommit(serial), kWinBioOk);
  }

  // What the key holds that a change would show: records, key pair, label, PIN tries,
  // and whether an enrolment runs.
  std::string keyState() {
    std::ostringstream out;
    std::vector<proto::KeyStatus> keys;
    EXPECT_EQ(client.status(keys), SAR_OK);
    for (const proto::KeyStatus& k : keys) {
      if (k.key.serial != serial) continue;
      out << "pair " << k.publicKeyFingerprint << " tries " << k.pinRemaining << " enrolling "
          << k.registering.running << k.capturing.running;
      for (const proto::RecordInfo& r : k.fp.records) {
        out << " | " << r.id << ' ' << r.name << ' ' << r.attr << ' ' << r.owner;
      }
    }
    SkfSession reader;
    DEVINFO info{};
    EXPECT_EQ(skf().list->SKF_GetDevInfo(reader.dev, &info), SAR_OK);
    out << " label " << info.Label;
    return out.str();
  }

  std::string serial;
};

// What a process without the proof tried: enrol a finger of its own, match it to get
// the user state, sign with the owner's key. Each step is refused, the PIN counter
// untouched; the same application then proves itself with the PIN and enrols.
TEST_F(UserState, AFingerOfTheCallersOwnCannotBeEnrolledWithoutTheProof) {
  SkfSession s;
  ASSERT_EQ(s.result(), SAR_OK);
  const std::string before = keyState();
  FP_RECORD mallory = cryptoRecord(1, "mallory");
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(client.touch(serial, "mallory", false), SAR_OK);
    EXPECT_EQ(skf().registerFinger(s.app, &mallory), SAR_USER_NOT_LOGGED_IN) << "touch " << i;
    ASSERT_EQ(client.lift(serial), SAR_OK);
  }
  EXPECT_EQ(keyState(), before);
  ASSERT_EQ(client.touch(serial, "mallory", false), SAR_OK);
  ULONG matched = 0;
  EXPECT_EQ(skf().match(s.app, &matched), FP_ERR_NO_MATCH);
  ASSERT_EQ(client.lift(serial), SAR_OK);
  BYTE digest[32] = {1, 2, 3};
  ECCSIGNATUREBLOB signature{};
  EXPECT_EQ(skf().list->SKF_ECCSignData(s.con, digest, 32, &signature), SAR_USER_NOT_LOGGED_IN);
  ULONG max = 0, left = 0;
  BOOL isDefault = 0;
  ASSERT_EQ(skf().list->SKF_GetPINInfo(s.app, SKF_USER_TYPE, &max, &left, &isDefault), SAR_OK);
  EXPECT_EQ(left, max);

  ASSERT_EQ(s.login(kOwnerPin), SAR_OK);
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(client.touch(serial, "index", false), SAR_OK);
    FP_RECORD index = cryptoRecord(1, "index");
    EXPECT_EQ(skf().registerFinger(s.app, &index), SAR_OK) << "touch " << i;
    ASSERT_EQ(client.lift(serial), SAR_OK);
  }
  proto::FpInfo info;
  ASSERT_EQ(client.fpGetInfo(serial, info), SAR_OK);
  ASSERT_EQ(info.records.size(), 3u);
  EXPECT_EQ(info.records[1].name, "index");

  // Clearing the secure state ends it again.
  ASSERT_EQ(skf().list->SKF_ClearSecureState(s.app), SAR_OK);
  ASSERT_EQ(skf().setAttr(s.dev, 1, 0), SAR_USER_NOT_LOGGED_IN);
}

// Every change of the library's entries, refused with nothing changed while the
// application has no proof, then made after the PIN or after a bound finger.
TEST_F(UserState, EveryChangeWaitsForThePinOrABoundFingerInTheSameApplication) {
  struct Change {
    const char* name;
    std::function<ULONG(SkfSession&)> run;
  };
  BYTE words[256];
  const Change changes[] = {
      {"unbind", [](SkfSession& s) { return skf().setAttr(s.dev, 0, 0); }},
      {"enrol",
       [&](SkfSession& s) {
         client.touch(serial, "index", false);
         FP_RECORD index = cryptoRecord(2, "index");
         const ULONG code = skf().registerFinger(s.app, &index);
         client.lift(serial);
         return code;
       }},
      {"generate",
       [&](SkfSession& s) {
         std::memset(words, 0, sizeof words);
         ULONG length = sizeof words;
         const ULONG code = skf().genKeyPair(s.con, SGD_SM2_1, nullptr, words, &length);
         if (code != SAR_OK) {
           EXPECT_EQ(words[0], 0) << "words handed out with a refusal";
         }
         return code;
       }},
      {"recover",
       [](SkfSession& s) {
         std::string typed = kKnownWords;
         return skf().recoverKeyPair(s.con, SGD_SM2_1, typed.data(), nullptr);
       }},
      {"label",
       [](SkfSession& s) {
         return skf().list->SKF_SetLabel(s.dev, const_cast<char*>("mallory's"));
       }},
  };
  for (const bool byFinger : {false, true}) {
    SCOPED_TRACE(byFinger ? "proof: a bound finger" : "proof: the PIN");
    SkfSession s;
    ASSERT_EQ(s.result(), SAR_OK);
    const std::string before = keyState();
    for (const Change& change : changes) {
      EXPECT_EQ(change.run(s), SAR_USER_NOT_LOGGED_IN) << change.name;
      EXPECT_EQ(keyState(), before) << change.name;
    }
    // Another session of this process in the user state is no proof for this one's
    // application, but its device handle is its own.
    {
      SkfSession other;
      ASSERT_EQ(other.login(kOwnerPin), SAR_OK);
      FP_RECORD index = cryptoRecord(2, "index");
      EXPECT_EQ(skf().registerFinger(s.app, &index), SAR_USER_NOT_LOGGED_IN);
      EXPECT_EQ(skf().setAttr(s.dev, 0, 0), SAR_USER_NOT_LOGGED_IN);
    }

    if (byFinger) {
      ASSERT_EQ(client.touch(serial, "thumb", false), SAR_OK);
      ULONG matched = 99;
      ASSERT_EQ(skf().match(s.app, &matched), SAR_OK);
      ASSERT_EQ(client.lift(serial), SAR_OK);
    } else {
      ASSERT_EQ(s.login(kOwnerPin), SAR_OK);
    }
    for (const Change& change : changes) {
      EXPECT_EQ(change.run(s), SAR_OK) << change.name;  // the enrolment: one touch taken
    }
    EXPECT_NE(keyState(), before);
    // "thumb" bound again for the next round's match.
    const UserLogin owner(client, serial);
    ASSERT_EQ(client.fpSetAttr(serial, 0, FP_ATTR_CRYPTO, owner.id()), SAR_OK);
  }
}

// The framework's requests name no application: the caller's login on that key is the
// proof. Without one (none at all, one on another key, or another process's) nothing
// of the login templates changes.
TEST_F(UserState, LoginTemplatesChangeOnlyForACallerInTheUserStateOnThatKey) {
  const std::string before = keyState();
  auto refusedAndUnchanged = [&](const std::string& why) {
    SCOPED_TRACE(why);
    EXPECT_EQ(client.enrollBegin(serial, kOwnerIdentity, 7), SAR_USER_NOT_LOGGED_IN);
    EXPECT_EQ(client.enrollCommit(serial), SAR_USER_NOT_LOGGED_IN);
    EXPECT_EQ(client.deleteTemplate(serial, kOwnerIdentity, 0xFF), SAR_USER_NOT_LOGGED_IN);
    for (const uint8_t command : {uint8_t{0x72}, uint8_t{0x76}}) {
      std::vector<uint8_t> response;
      ASSERT_EQ(client.controlUnit(serial, vendorFrame(command, command == 0x72 ? 4 : 0), response),
                kWinBioOk);
      EXPECT_EQ(vendorStatus(response), SAR_USER_NOT_LOGGED_IN) << std::hex << int(command);
    }
    std::vector<uint8_t> response;
    ASSERT_EQ(client.controlUnit(serial, vendorFrame(0x74, 0x01), response), kWinBioOk);
    EXPECT_EQ(vendorStatus(response), 0x9000u) << "reading needs no proof";
    EXPECT_EQ(keyState(), before);
  };
  refusedAndUnchanged("no login");

  std::string otherKey;
  ASSERT_EQ(client.createKey(0, 0, 0, otherKey), SAR_OK);
  {
    const UserLogin elsewhere(client, otherKey);
    refusedAndUnchanged("a login on another key");
    client::PublicKey key{};
    EXPECT_EQ(client.recoverKeyPair(serial, kKnownWords, elsewhere.id(), key),
              SAR_USER_NOT_LOGGED_IN);
  }

  // Another process logs in and tells its login's id: neither the id nor its login
  // serves this process.
  int ids[2];
  ASSERT_EQ(::pipe(ids), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ids[0]);
    client::ClientOptions options;
    options.socketPath = socketPath();
    options.startDaemon = false;
    client::Client own(options);
    uint32_t remaining = 0;
    client::ObjectId login = 0;
    if (client::TokenClient(own).login(serial, kOwnerPin, remaining, login) != SAR_OK) ::_exit(1);
    if (::write(ids[1], &login, sizeof login) != sizeof login) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(ids[1]);
  client::ObjectId theirs = 0;
  ASSERT_EQ(::read(ids[0], &theirs, sizeof theirs), static_cast<ssize_t>(sizeof theirs));
  ::close(ids[0]);
  refusedAndUnchanged("another process's login");
  EXPECT_EQ(client.fpSetAttr(serial, 0, 0, theirs), SAR_USER_NOT_LOGGED_IN);
  EXPECT_EQ(keyState(), before);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);

  // With its own login the same requests go through.
  const UserLogin owner(client, serial);
  EXPECT_EQ(client.deleteTemplate(serial, kOwnerIdentity, 0xFF), kWinBioOk);
  proto::FpInfo info;
  ASSERT_EQ(client.fpGetInfo(serial, info), SAR_OK);
  EXPECT_EQ(info.records.size(), 1u);
  EXPECT_EQ(client.enrollBegin(serial, kOwnerIdentity, 7), kWinBioOk);
}

}  // namespace
}  // namespace vkey::test
