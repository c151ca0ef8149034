// The tasks both front ends drive (PIN change, key pair, fingerprint changes) over the
// scripted fake device library: what reaches the key, what the person is told, and
// which ends leave the session alone.
#include <algorithm>
#include <string>
#include <vector>

#include "FakeDevice.h"
#include "MorvaneToolForWBF/cli/CliFrontEnd.h"
#include "MorvaneToolForWBF/core/FingerprintChanges.h"
#include "MorvaneToolForWBF/core/KeyPairTasks.h"
#include "MorvaneToolForWBF/core/PinChange.h"
#include "MorvaneToolForWBF/texts/Texts.h"

namespace {

// A front end whose answers the test sets, counting what the task asked.
struct ScriptedFrontEnd : core::KeyPairFrontEnd, core::FingerprintFrontEnd {
  // Keeps a reference to the session the tasks are given, so a connection made here is the one
  // they see; the session has to outlive this object.
  explicit ScriptedFrontEnd(CFPDev& session) : session(session) {}
  bool SessionFree() override { return free; }
  bool Connect() override {
    // Counts requests, not connections: a session that is already connected answers true without
    // another call to Connect.
    ++connects;
    return session.IsConnected() || session.Connect() == SAR_OK;
  }
  bool Authenticate() override {
    // Counted even when the scripted answer is a refusal. No PIN or finger reaches the fake key
    // from here, so the key's call log shows the task's own calls.
    ++authentications;
    return authenticated;
  }
  bool KeyPairPresent() override { return present; }
  bool ConfirmReplacement(const wchar_t* question) override {
    // Stored as a wstring, so the question is kept as a copy and can be compared after the task
    // has ended.
    questions.push_back(question);
    return agree;
  }
  // Hands out a copy; the words stay set for the next run in the same test.
  secrets::SecretWString ReadMnemonic() override { return secrets::SecretWString(words); }
  bool FindRecord(int id, FP_RECORD& record) override {
    for (const FP_RECORD& r : records) {
      // Compares as int because the id comes in signed and uId is a ULONG. When nothing matches,
      // the caller's record is left as it was.
      if (static_cast<int>(r.uId) == id) {
        record = r;
        return true;
      }
    }
    return false;
  }

  CFPDev& session;
  // The defaults let a task run through: the session is free, the owner is proven and no key pair
  // is there to ask about. A test then changes just the answers it is about.
  bool free = true, authenticated = true, present = false, agree = true;
  std::wstring words;
  std::vector<FP_RECORD> records;
  std::vector<std::wstring> questions;
  int connects = 0, authentications = 0;
};

FP_RECORD Record(ULONG id, ULONG attr) {
  FP_RECORD record{};
  // The braces zero the fields that are not set here.
  record.uId = id;
  record.uAttr = attr;
  return record;
}

// Fixture for the shared tasks: the fake key's script and dev come from the base, the person's
// answers from frontEnd.
class CoreTasksTest : public FakeDeviceTest {
 protected:
  // A log entry begins with the function's name and may go on with its arguments, so only the
  // start is compared.
  bool KeyWasCalled(const std::string& name) {
    const auto& calls = script().calls;
    return std::any_of(calls.begin(), calls.end(),
                       [&](const std::string& c) { return c.rfind(name, 0) == 0; });
  }

  // Texts are compared literally below, so the language has to be fixed; googletest builds a new
  // fixture for each test, and this member with it.
  LanguageScope english{true};
  // The base class is constructed before its derived members, so dev already exists when the front
  // end takes its reference.
  ScriptedFrontEnd frontEnd{dev};
};

TEST_F(CoreTasksTest, PinChangeRefusedHereNeverAsksTheKey) {
  // The new PIN and its confirmation differ in the last character only, and the refusal has to
  // come before the front end is even asked to connect.
  const auto result = core::ChangePin(dev, frontEnd, L"123456", L"abcdef1", L"abcdef2");
  EXPECT_EQ(result.end, core::PinChangeEnd::RefusedHere);
  EXPECT_EQ(result.text, L"The new password and the confirmation password do not match!");
  EXPECT_EQ(frontEnd.connects, 0);
  EXPECT_FALSE(KeyWasCalled("SKF_ChangePIN"));
}

TEST_F(CoreTasksTest, PinChangeTellsTheKeysAnswerAndDisconnects) {
  struct Case {
    ULONG rc;
    const wchar_t* text;
  };
  const Case cases[] = {
      {SAR_PIN_INCORRECT, L"Incorrect password,3 chances to retry!"},
      {SAR_PIN_LOCKED, L"Too many errors, the password has been locked!"},
  };
  for (const Case& c : cases) {
    // Both rows script 3 tries left, but only the wrong-PIN text shows the number.
    script().changePinRc = c.rc;
    script().retryCountOut = 3;
    const auto result = core::ChangePin(dev, frontEnd, L"123456", L"abcdef12", L"abcdef12");
    EXPECT_EQ(result.end, core::PinChangeEnd::RefusedByKey);
    EXPECT_EQ(result.text, c.text);
    // The task takes wide strings, and the fake records the narrow ones that reached it; checking
    // old and new apart would reveal a swap.
    EXPECT_EQ(script().lastOldPin, "123456");
    EXPECT_EQ(script().lastNewPin, "abcdef12");
    // A refusal ends the session, so the next row goes through Connect again.
    EXPECT_FALSE(dev.IsConnected());
  }
}

TEST_F(CoreTasksTest, AChangedPinKeepsTheSessionForWhatFollows) {
  const auto result = core::ChangePin(dev, frontEnd, L"123456", L"abcdef12", L"abcdef12");
  EXPECT_EQ(result.end, core::PinChangeEnd::Changed);
  EXPECT_EQ(result.text, L"Password has been updated");
  // The opposite of the refusal above: after a success the session has to stay open.
  EXPECT_TRUE(dev.IsConnected());
}

TEST_F(CoreTasksTest, ABusySessionIsNeitherUsedNorDisconnected) {
  // An enrolment holds the connected session: no task may take it away.
  ConnectFresh();
  frontEnd.free = false;
  // A key pair and record 2 are in place so that nothing but the busy session can end these tasks;
  // without the record the fingerprint tasks could be refused for a missing id instead.
  frontEnd.present = true;
  frontEnd.records = {Record(2, FP_ATTR_CRYPTO)};
  // A PIN change has no busy end of its own here and reports NotStarted, while the other tasks
  // answer Busy.
  EXPECT_EQ(core::ChangePin(dev, frontEnd, L"123456", L"abcdef12", L"abcdef12").end,
            core::PinChangeEnd::NotStarted);
  EXPECT_EQ(core::GenerateKeyPair(dev, frontEnd).end, core::KeyPairEnd::Busy);
  EXPECT_EQ(core::DeleteFingerprint(dev, frontEnd, 2, [](int) { return S_OK; }).end,
            core::FingerprintChangeEnd::Busy);
  EXPECT_EQ(core::ChangeFingerprintBinding(dev, frontEnd, 2, core::BindChange::Toggle).end,
            core::FingerprintChangeEnd::Busy);
  EXPECT_TRUE(dev.IsConnected());
  // The log is empty although the session was connected above, so it can be checked whole: none of
  // the four tasks sent the key anything.
  EXPECT_TRUE(script().calls.empty());
  EXPECT_EQ(frontEnd.authentications, 0);
}

TEST_F(CoreTasksTest, RecoveryRefusesBadWordsBeforeAuthentication) {
  // No words at all, one short word, and a number among valid words.
  for (const std::wstring words : {L"", L"short", L"abandon ability 42 able"}) {
    frontEnd.words = words;
    const auto result = core::RecoverKeyPair(dev, frontEnd);
    EXPECT_EQ(result.end, core::KeyPairEnd::WordsRefused) << words.size();
    EXPECT_FALSE(result.text.empty());
  }
  EXPECT_EQ(frontEnd.authentications, 0);
  EXPECT_FALSE(KeyWasCalled("V_Mnemonic_RecoverECCKeyPair"));
  // The words are judged before anything else is needed, so the refused task leaves no open
  // session behind.
  EXPECT_FALSE(dev.IsConnected());
}

TEST_F(CoreTasksTest, RecoverySendsTheTrimmedWordsAndReportsTheKeysAnswer) {
  frontEnd.words = L"abandon ability able about above\r\r";
  auto result = core::RecoverKeyPair(dev, frontEnd);
  EXPECT_EQ(result.end, core::KeyPairEnd::Done);
  EXPECT_EQ(result.text, L"Key pair recovered successfully");
  EXPECT_EQ(script().lastMnemonic, "abandon ability able about above");
  EXPECT_EQ(frontEnd.authentications, 1);

  // The words still hold their trailing returns and the first run succeeded, so only the key's
  // scripted answer differs in the second run.
  script().recoverRc = SAR_PIN_INCORRECT;
  result = core::RecoverKeyPair(dev, frontEnd);
  EXPECT_EQ(result.end, core::KeyPairEnd::KeyRefused);
  // Only a part of the text is searched for, as the key's reason may stand inside a longer
  // message.
  EXPECT_NE(result.text.find(L"The password is incorrect"), std::wstring::npos);
  EXPECT_FALSE(dev.IsConnected());
}

TEST_F(CoreTasksTest, APresentKeyPairIsReplacedOnlyAfterAYes) {
  frontEnd.present = true;
  frontEnd.agree = false;
  // The question comes before the proof of ownership: after a no, nobody is asked to authenticate
  // and the key sees no call.
  EXPECT_EQ(core::GenerateKeyPair(dev, frontEnd).end, core::KeyPairEnd::Declined);
  EXPECT_EQ(frontEnd.questions.size(), 1u);
  EXPECT_EQ(frontEnd.authentications, 0);
  EXPECT_TRUE(script().calls.empty());

  // Now the person agrees but fails to authenticate, which has to stop both tasks before the key
  // pair is touched.
  frontEnd.agree = true;
  frontEnd.authenticated = false;
  EXPECT_EQ(core::GenerateKeyPair(dev, frontEnd).end, core::KeyPairEnd::NotStarted);
  EXPECT_FALSE(KeyWasCalled("V_Mnemonic_GenECCKeyPair"));
  // Recovery checks its words too, so they have to be valid for the failed authentication to be
  // what ends it.
  frontEnd.words = L"abandon ability able about above";
  EXPECT_EQ(core::RecoverKeyPair(dev, frontEnd).end, core::KeyPairEnd::NotStarted);
  EXPECT_FALSE(KeyWasCalled("V_Mnemonic_RecoverECCKeyPair"));
  // Three questions by now: the declined one, then one each from generation and recovery. The
  // ASSERT guards the indexes below.
  ASSERT_EQ(frontEnd.questions.size(), 3u);
  EXPECT_EQ(frontEnd.questions[1], texts::QuestionRegenerate());
  EXPECT_EQ(frontEnd.questions[2], texts::QuestionRecover());
}

TEST_F(CoreTasksTest, GenerationHandsOverTheWordsOnlyWhenThePublicKeyExports) {
  script().mnemonicBytes = "abandon ability able";
  auto result = core::GenerateKeyPair(dev, frontEnd);
  EXPECT_EQ(result.end, core::KeyPairEnd::Done);
  EXPECT_EQ(result.mnemonic, L"abandon ability able");
  // Unlike a changed PIN, a finished generation closes the session.
  EXPECT_FALSE(dev.IsConnected());

  // Generation itself still succeeds here; without an exportable public key the words are
  // withheld, so nobody notes down words for a pair that cannot be used.
  script().exportRc = SAR_KEYNOTFOUNTERR;
  result = core::GenerateKeyPair(dev, frontEnd);
  EXPECT_EQ(result.end, core::KeyPairEnd::NoPublicKey);
  EXPECT_TRUE(result.mnemonic.empty());

  // The export is still scripted to fail, so KeyRefused also shows that the generation's own
  // answer is judged first.
  script().generateRc = SAR_PIN_LOCKED;
  result = core::GenerateKeyPair(dev, frontEnd);
  EXPECT_EQ(result.end, core::KeyPairEnd::KeyRefused);
  EXPECT_EQ(result.text, L"Generate encryption key pair error:Password is locked！");
}

TEST_F(CoreTasksTest, DeletionRefusedBySensorTellsTheStatusWord) {
  frontEnd.records = {Record(4, FP_ATTR_CRYPTO)};
  int deleted = -1;
  // The deletion itself is passed in by the caller. An SKF code like this one has its top bit
  // clear, so as an HRESULT it is not negative and SUCCEEDED would take it for a success; the task
  // still has to report a refusal.
  const auto result = core::DeleteFingerprint(dev, frontEnd, 4, [&](int id) {
    deleted = id;
    return static_cast<HRESULT>(SAR_PIN_LOCKED);
  });
  EXPECT_EQ(deleted, 4);
  EXPECT_EQ(result.end, core::FingerprintChangeEnd::KeyRefused);
  EXPECT_EQ(result.text, L"Failed to delete fingerprint:Password is locked！");
  EXPECT_FALSE(dev.IsConnected());
}

TEST_F(CoreTasksTest, InvalidOrMissingRecordsAreRefusedBeforeAuthentication) {
  frontEnd.records = {Record(4, FP_ATTR_CRYPTO)};
  bool deleteCalled = false;
  // Would succeed if it were called, so a missing check would show up as a changed end as well as
  // in the flag.
  const auto deleteOne = [&](int) {
    deleteCalled = true;
    return S_OK;
  };
  // Ids for which the front end holds no record, since only 4 exists; the text for 5 is checked
  // separately below.
  for (int id : {-1, 10, 5}) {
    EXPECT_EQ(core::DeleteFingerprint(dev, frontEnd, id, deleteOne).end,
              core::FingerprintChangeEnd::RefusedHere);
    EXPECT_EQ(core::ChangeFingerprintBinding(dev, frontEnd, id, core::BindChange::Toggle).end,
              core::FingerprintChangeEnd::RefusedHere);
  }
  EXPECT_EQ(core::DeleteFingerprint(dev, frontEnd, 5, deleteOne).text,
            L"No corresponding fingerprint information found！");
  EXPECT_FALSE(deleteCalled);
  EXPECT_EQ(frontEnd.authentications, 0);
}

TEST_F(CoreTasksTest, BindingChangesOnlyWhatDiffers) {
  // Record 1 is already bound for encryption, record 2 only carries the login attribute, so
  // binding the first and unbinding the second have nothing to do.
  frontEnd.records = {Record(1, FP_ATTR_CRYPTO), Record(2, FP_ATTR_WBF)};
  EXPECT_EQ(core::ChangeFingerprintBinding(dev, frontEnd, 1, core::BindChange::Bind).end,
            core::FingerprintChangeEnd::Unchanged);
  EXPECT_EQ(core::ChangeFingerprintBinding(dev, frontEnd, 2, core::BindChange::Unbind).end,
            core::FingerprintChangeEnd::Unchanged);
  EXPECT_EQ(frontEnd.authentications, 0);

  // Toggling record 2 has to add the encryption bit and keep the login bit; sending the new bit
  // alone would drop the login use.
  EXPECT_EQ(core::ChangeFingerprintBinding(dev, frontEnd, 2, core::BindChange::Toggle).end,
            core::FingerprintChangeEnd::Changed);
  const auto& calls = script().calls;
  const auto setAttr = std::find_if(calls.begin(), calls.end(), [](const std::string& c) {
    return c.rfind("V_FP_SetAttr", 0) == 0;
  });
  ASSERT_NE(setAttr, calls.end());
  // The log entry ends with the id and the attribute. The blank before the 2 keeps an id such as
  // 12 from passing.
  const std::string bothBits = " 2 " + std::to_string(FP_ATTR_WBF | FP_ATTR_CRYPTO);
  EXPECT_TRUE(setAttr->ends_with(bothBits)) << *setAttr;

  // Unbinding record 1 is a real change, so it gets past the Unchanged check and the key's refusal
  // can be seen.
  script().setAttrRc = SAR_PIN_LOCKED;
  const auto refused = core::ChangeFingerprintBinding(dev, frontEnd, 1, core::BindChange::Unbind);
  EXPECT_EQ(refused.end, core::FingerprintChangeEnd::KeyRefused);
  EXPECT_EQ(refused.text, L"Password is locked");
  EXPECT_FALSE(dev.IsConnected());
}

// The command line's side: --yes answers the question; without it and off a terminal
// the task is refused with the refusal's exit code; records come from the command's read.
TEST_F(CoreTasksTest, CommandLineFrontEndAnswersFromItsOptions) {
  cli::Options options;
  options.pinStdin = true;
  cli::CliFrontEnd refusing(dev, options);
  EXPECT_FALSE(refusing.ConfirmReplacement(L"replace?"));
  EXPECT_EQ(refusing.ExitCode(), cli::kExitRefused);

  options.yes = true;
  // A fresh front end, because the first one has already recorded a refusal as its exit code.
  cli::CliFrontEnd agreeing(dev, options);
  EXPECT_TRUE(agreeing.ConfirmReplacement(L"replace?"));
  EXPECT_EQ(agreeing.ExitCode(), cli::kExitDone);

  core::FingerprintRecords list;
  // The order matters: the records are scripted, the session is connected, the list is read from
  // the key, and only then does the front end get it to search.
  script().records = {Record(7, FP_ATTR_CRYPTO)};
  ConnectFresh();
  ASSERT_EQ(core::ReadFingerprintRecords(dev, list), SAR_OK);
  agreeing.UseRecords(list);
  FP_RECORD found{};
  EXPECT_TRUE(agreeing.FindRecord(7, found));
  EXPECT_EQ(found.uAttr, FP_ATTR_CRYPTO);
  // The list holds slots as well as records, and an unused slot must not be found under the id 0.
  EXPECT_FALSE(agreeing.FindRecord(0, found)) << "an empty slot is no record 0";
}

}  // namespace
