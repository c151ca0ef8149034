// The PIN and mnemonic rules the window and the command line share.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "MorvaneToolForWBF/core/Authentication.h"
#include "MorvaneToolForWBF/core/EnrolSetup.h"
#include "MorvaneToolForWBF/core/FactoryPin.h"
#include "MorvaneToolForWBF/core/KeyAnswers.h"
#include "MorvaneToolForWBF/core/MnemonicRules.h"
#include "MorvaneToolForWBF/core/PinRules.h"
#include "MorvaneToolForWBF/texts/Texts.h"
#include "common/Dev/DevCodes.h"
#include "common/SkfAbi/SkfApi.h"
#include "platform/base/Language.h"

namespace {

// One row of the new-PIN table. The expected text is a getter rather than a string, so it is
// looked up while the row runs, after the test has set g_isEnglish.
struct PinCase {
  const wchar_t* oldPin;
  const wchar_t* newPin;
  const wchar_t* confirm;
  const wchar_t* (*expected)();  // null: the key is asked
};

// Has the same signature as the text getters, so a row that expects no text can sit in the same
// table. The tables for refused matches and enrolment ends use it too.
const wchar_t* Accepted() {
  return nullptr;
}

TEST(CoreRules, NewPinChecksInTheWindowsOrder) {
  g_isEnglish = true;
  // A row that breaks two rules shows which one is checked first: in the second, the new PIN
  // equals the old one and the confirmation differs, and the mismatch text wins. The upper limit
  // is tested on both sides, with 16 characters accepted and 17 answered by NormalPinTip.
  const PinCase cases[] = {
      {L"740352", L"Abc123", L"Abc123", Accepted},
      // the confirmation is checked before anything else
      {L"740352", L"740352", L"x", texts::PinMismatch},
      {L"740352", L"740352", L"740352", texts::PinSameAsOld},
      {L"740352", L"abc 12", L"abc 12", texts::PinBadChars},
      {L"740352", L"ab\u00e912", L"ab\u00e912", texts::PinBadChars},
      {L"740352", L"a234567890123456", L"a234567890123456", Accepted},
      {L"740352", L"a2345678901234567", L"a2345678901234567", texts::NormalPinTip},
      // the minimum is the key's to refuse
      {L"740352", L"", L"", Accepted},
  };
  for (const PinCase& c : cases) {
    const wchar_t* got = core::CheckNewPin(c.oldPin, c.newPin, c.confirm);
    const wchar_t* want = c.expected();
    if (want == nullptr) {
      EXPECT_EQ(got, nullptr) << c.newPin;
    } else {
      // An ASSERT leaves the whole test, so the rows after a missing text are not run.
      ASSERT_NE(got, nullptr) << c.newPin;
      EXPECT_STREQ(got, want) << c.newPin;
    }
  }
}

TEST(CoreRules, KeyAnswersToAPinChange) {
  g_isEnglish = true;
  // The second argument is the number of tries left. This code's text prints it, here 7, while the
  // lock text below has no place for it.
  EXPECT_EQ(core::PinChangeFailureText(0x0A000024, 7), L"Incorrect password,7 chances to retry!");
  EXPECT_EQ(core::PinChangeFailureText(0x0A000025, 0),
            L"Too many errors, the password has been locked!");
  // rfind with position 0 can match only at the start, so this is a prefix test; what follows the
  // full-width colon is left open.
  EXPECT_EQ(core::PinChangeFailureText(0x0A000027, 0).rfind(L"PIN verification failed：", 0), 0u);
  // The flag is read at each call: the same code now gives the Chinese text, with 3 as its count.
  // It is a global that the tests here leave at different values, so a test that checks texts has
  // to set it first.
  g_isEnglish = false;
  EXPECT_EQ(core::PinChangeFailureText(0x0A000024, 3), L"密码不正确，还有3次重试机会！");
  g_isEnglish = true;
}

TEST(CoreRules, MnemonicChecks) {
  g_isEnglish = true;
  EXPECT_STREQ(core::CheckMnemonic(L""), texts::MnemonicEmpty());
  // One unbroken run of letters, a digit inside a word, a comma as separator and a letter outside
  // ASCII all get the same text; only the empty input above has its own.
  for (const wchar_t* bad : {L"abcdefghij", L"abandon ability1 able", L"abandon,ability able",
                             L"abandon ability \u00e9ble"}) {
    EXPECT_STREQ(core::CheckMnemonic(bad), texts::MnemonicMalformed()) << bad;
  }
  // A carriage return separates words just as a blank does.
  EXPECT_EQ(core::CheckMnemonic(L"abandon ability\rable"), nullptr);
  EXPECT_EQ(core::TrimTrailingReturns(L"abc\r\r"), L"abc");
  // Trimming stops at the first character: "abc" loses both returns, but a text of nothing except
  // two returns keeps one.
  EXPECT_EQ(core::TrimTrailingReturns(L"\r\r"), L"\r");
}

TEST(CoreRules, FactoryPinSettingWithItsFallbacks) {
  char pattern[] = "/tmp/morvane-factory-pin-XXXXXX";
  // mkdtemp replaces the X's in the buffer it is given, so the pattern has to be a writable array
  // and not a string literal.
  const std::filesystem::path folder = ::mkdtemp(pattern);
  ::setenv("MORVANE_CONFIG_DIR", folder.c_str(), 1);
  // Valid opening lines that the rows with a value share, so that the FactoryPin line or the stray
  // line after it decides the result.
  const std::string key = "[HKEY_CLASSES_ROOT\\vorthen\\Language]\nLanguage=en\n";
  struct Case {
    const char* what;
    // Only tested for null. An empty string means that the file is written, and its text comes
    // from content.
    const char* file;  // null: no settings file
    std::string content;
    std::wstring expected;
  };
  // The setting's name is matched without regard to case, and blanks and the carriage return
  // around the value are dropped. An empty, blank or 64-digit value gives 740352. One line that is
  // no setting spoils the whole file: the valid 135790 before it is lost as well.
  const Case cases[] = {
      {"no file", nullptr, "", L"740352"},
      {"no value", "", key, L"740352"},
      {"the key's own", "", key + "FactoryPin=135790\n", L"135790"},
      {"blanks around it", "", key + "factorypin =  Abc123 \r\n", L"Abc123"},
      {"empty", "", key + "FactoryPin=\n", L"740352"},
      {"blanks only", "", key + "FactoryPin=   \n", L"740352"},
      {"too long to read", "", key + "FactoryPin=" + std::string(64, '7') + "\n", L"740352"},
      {"a file that cannot be read", "", key + "FactoryPin=135790\nnot a setting\n", L"740352"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the file of the row before, so a row without a file really finds none.
    std::filesystem::remove(folder / "registry.ini");
    // The stream is a temporary that closes at the end of this statement, so the content is on
    // disk before the setting is read.
    if (c.file != nullptr) std::ofstream(folder / "registry.ini") << c.content;
    // The setting has to be read from disk at each call; a value kept from an earlier row would
    // fail the next one that differs.
    EXPECT_EQ(core::ReadFactoryPinSetting(), c.expected);
  }
  ::unsetenv("MORVANE_CONFIG_DIR");
  std::filesystem::remove_all(folder);
}

// The logon window's match worker and the command line word a refused match alike; the
// list is scanned only when no finger matched.
TEST(CoreRules, RefusedMatchTexts) {
  g_isEnglish = true;
  using core::BoundScan;
  // boundScan is what the callback answers if it is called, and scans is how often it has to be
  // called.
  struct Case {
    std::uint32_t rc;
    BoundScan boundScan;
    const wchar_t* (*expected)();
    int scans;
  };
  // Two codes, FP_ERR_NO_MATCH and SAR_PIN_INCORRECT, lead to a scan, and its answer then picks
  // the text: Bound gives NoMatch, NoneBound gives NoneBound, NoneHeld gives NoFingerprints. The
  // other codes are settled without it, and FP_ERR_IMAGE yields no text at all.
  const Case cases[] = {
      {SAR_PIN_LOCKED, BoundScan::Bound, texts::logon::MatchLocked, 0},
      {FP_ERR_NO_PERMISSION, BoundScan::Bound, texts::logon::MatchNoPermission, 0},
      {FP_ERR_NO_MATCH, BoundScan::Bound, texts::logon::NoMatch, 1},
      {SAR_PIN_INCORRECT, BoundScan::NoneBound, texts::logon::NoneBound, 1},
      {FP_ERR_NO_MATCH, BoundScan::NoneHeld, texts::logon::NoFingerprints, 1},
      {FP_ERR_IMAGE, BoundScan::Bound, Accepted, 0},
  };
  for (const Case& c : cases) {
    int scans = 0;
    // The scan is passed as a callback so that the function can decide whether to pay for it; the
    // counter records that decision.
    const wchar_t* text = core::MatchRefusalText(c.rc, [&] {
      ++scans;
      return c.boundScan;
    });
    const wchar_t* expected = c.expected();
    if (expected == nullptr) {
      EXPECT_EQ(text, nullptr) << std::hex << c.rc;
    } else {
      EXPECT_STREQ(text, expected) << std::hex << c.rc;
    }
    EXPECT_EQ(scans, c.scans) << std::hex << c.rc;
  }
  g_isEnglish = false;
}

// Every front end sorts the key's answers through one function; the sensor's own codes
// above FP_ERR_WAIT_FINGER's range mean a finger may still rest on it.
TEST(CoreRules, KeyAnswersAreSortedIntoRetriesAndEnds) {
  using core::KeyAnswer;
  // PIN and finger refusals meet in WrongProof. Neighbouring cases are easy to mix up:
  // SAR_UNKNOWNERR asks again while SAR_FAIL is an error, and 0xFFFFFFFF is sensor trouble while
  // 0x8A000200 is not.
  const std::pair<std::uint32_t, KeyAnswer> cases[] = {
      {SAR_OK, KeyAnswer::Done},
      {FP_ERR_WAIT_FINGER, KeyAnswer::NoFingerYet},
      {FP_ERR_NO_FINGER, KeyAnswer::NoFingerYet},
      {SAR_UNKNOWNERR, KeyAnswer::AskAgain},
      {FP_ERR_IMAGE, KeyAnswer::PoorTouch},
      {FP_ERR_NOT_LIFTED, KeyAnswer::PoorTouch},
      {FPDEV_NOT_CONNECTED, KeyAnswer::NotConnected},
      {SAR_PIN_INCORRECT, KeyAnswer::WrongProof},
      {FP_ERR_NO_MATCH, KeyAnswer::WrongProof},
      {FP_ERR_NO_PERMISSION, KeyAnswer::NotBound},
      {SAR_PIN_LOCKED, KeyAnswer::Locked},
      {FP_ERR_STOPPED, KeyAnswer::Stopped},
      {SAR_NOTSUPPORTYETERR, KeyAnswer::Unsupported},
      {FPDEV_FINGER_ON_SENSOR, KeyAnswer::SensorTrouble},
      {0xFFFFFFFFu, KeyAnswer::SensorTrouble},
      {0x8A000200u, KeyAnswer::Error},
      {SAR_FAIL, KeyAnswer::Error},
      {SAR_USER_NOT_LOGGED_IN, KeyAnswer::Error},
  };
  for (const auto& [rc, expected] : cases)
    EXPECT_EQ(core::SortKeyAnswer(rc), expected) << std::hex << rc;
}

// A refused verification keeps the authentication window's words, a refused change the
// PIN page's.
TEST(CoreRules, PinVerifyAndChangeKeepTheirOwnWords) {
  g_isEnglish = true;
  // The same code and count go to both functions here and below, so a text shared by the two would
  // fail one of the checks.
  EXPECT_EQ(core::PinVerifyFailureText(SAR_PIN_INCORRECT, 3), L"Incorrect,3 chances to retry!");
  EXPECT_EQ(core::PinChangeFailureText(SAR_PIN_INCORRECT, 3),
            L"Incorrect password,3 chances to retry!");
  EXPECT_EQ(core::PinVerifyFailureText(SAR_PIN_LOCKED, 0), L"Pwd been locked cause errors");
  g_isEnglish = false;
}

// What a person reads at the end of an encryption enrolment; a cancel and a refusal the
// sink reported say nothing more.
TEST(CoreRules, CryptoEnrolmentEndTexts) {
  g_isEnglish = true;
  using core::CryptoEnrolEnd;
  struct Case {
    core::CryptoEnrolResult result;
    const wchar_t* (*expected)();
  };
  // For a timeout the code tells whether stopping the key worked: 0 gives the plain text, SAR_FAIL
  // the one about the failed stop. With Failed the same SAR_FAIL gives no text.
  const Case cases[] = {
      {{CryptoEnrolEnd::TimedOut, 0}, texts::TimedOut},
      {{CryptoEnrolEnd::TimedOut, SAR_FAIL}, texts::TimedOutStopFailed},
      {{CryptoEnrolEnd::Incomplete, 0}, texts::RegistrationIncomplete},
      {{CryptoEnrolEnd::Enrolled, 0}, Accepted},
      {{CryptoEnrolEnd::Cancelled, 0}, Accepted},
      {{CryptoEnrolEnd::Failed, SAR_FAIL}, Accepted},
  };
  for (const Case& c : cases) {
    const wchar_t* text = core::CryptoEnrolEndText(c.result);
    const wchar_t* expected = c.expected();
    if (expected == nullptr) {
      EXPECT_EQ(text, nullptr) << static_cast<int>(c.result.end);
    } else {
      EXPECT_STREQ(text, expected) << static_cast<int>(c.result.end);
    }
  }
  g_isEnglish = false;
}

}  // namespace
