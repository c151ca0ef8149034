#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "TempDir.h"

namespace vkey {
namespace {

using test::NewKey;
using test::Reopen;
using test::TempDir;

TEST(Pin, FactoryStateChangeAndPersistence) {
  TempDir dir;
  auto key = NewKey(dir, "K1");
  ASSERT_TRUE(key);
  PinInfo info;
  ASSERT_EQ(key->GetPinInfo(&info), SAR_OK);
  EXPECT_TRUE(info.isDefault);
  EXPECT_EQ(info.maxRetries, 10u);
  EXPECT_EQ(info.remainingRetries, 10u);

  uint32_t left = 99;
  EXPECT_EQ(key->VerifyPin("740352", &left), SAR_OK);
  EXPECT_EQ(left, 10u);
  EXPECT_EQ(key->ChangePin("000000", "123456", &left), SAR_PIN_INCORRECT);
  EXPECT_EQ(left, 9u);
  ASSERT_EQ(key->ChangePin("740352", "123456", &left), SAR_OK);
  EXPECT_EQ(left, 10u);
  ASSERT_EQ(key->GetPinInfo(&info), SAR_OK);
  EXPECT_FALSE(info.isDefault);

  // The PIN is never in the clear in the state file.
  std::ifstream in(key->StateFile());
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().find("123456"), std::string::npos);
  EXPECT_EQ(text.str().find("740352"), std::string::npos);

  key.reset();
  key = Reopen(dir, "K1");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->VerifyPin("740352", &left), SAR_PIN_INCORRECT);
  EXPECT_EQ(key->VerifyPin("123456", &left), SAR_OK);
  ASSERT_EQ(key->GetPinInfo(&info), SAR_OK);
  EXPECT_FALSE(info.isDefault);
}

TEST(Pin, TenWrongTriesLockTheKeyDurably) {
  TempDir dir;
  auto key = NewKey(dir, "K1");
  ASSERT_TRUE(key);
  uint32_t left = 0;
  for (uint32_t expected = 9; expected >= 5; --expected) {
    ASSERT_EQ(key->VerifyPin("111111", &left), SAR_PIN_INCORRECT);
    EXPECT_EQ(left, expected);
  }
  // The count was lowered on disk before each answer: a re-open sees it.
  key.reset();
  key = Reopen(dir, "K1");
  ASSERT_TRUE(key);
  PinInfo info;
  key->GetPinInfo(&info);
  EXPECT_EQ(info.remainingRetries, 5u);
  for (uint32_t expected = 4;; --expected) {
    ASSERT_EQ(key->VerifyPin("111111", &left), SAR_PIN_INCORRECT);
    EXPECT_EQ(left, expected);
    if (expected == 0) break;
  }
  // Locked: the right PIN no longer helps, for verify and change alike, across re-open.
  EXPECT_EQ(key->VerifyPin("740352", &left), SAR_PIN_LOCKED);
  EXPECT_EQ(left, 0u);
  key.reset();
  key = Reopen(dir, "K1");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ChangePin("740352", "123456", &left), SAR_PIN_LOCKED);
  EXPECT_EQ(key->VerifyPin("740352", &left), SAR_PIN_LOCKED);
  // Reset restores the factory state.
  ASSERT_EQ(key->Reset(), SAR_OK);
  EXPECT_EQ(key->VerifyPin("740352", &left), SAR_OK);
}

TEST(Pin, SuccessRestoresTheCount) {
  TempDir dir;
  auto key = NewKey(dir, "K1");
  ASSERT_TRUE(key);
  uint32_t left = 0;
  for (int i = 0; i < 3; ++i) key->VerifyPin("000000", &left);
  EXPECT_EQ(left, 7u);
  EXPECT_EQ(key->VerifyPin("740352", &left), SAR_OK);
  EXPECT_EQ(left, 10u);
}

TEST(Pin, NewPinLengthIsCheckedBeforeAnyTry) {
  TempDir dir;
  auto key = NewKey(dir, "K1");
  ASSERT_TRUE(key);
  struct Case {
    std::string newPin;
    uint32_t expected;
  };
  const Case cases[] = {
      {"", SAR_PIN_LEN_RANGE},
      {"12345", SAR_PIN_LEN_RANGE},
      {std::string(17, '7'), SAR_PIN_LEN_RANGE},
      {"123456", SAR_OK},
      {std::string(16, '8'), SAR_OK},
      // Characters, not bytes: six CJK characters take 18 bytes.
      {"\u5bc6\u7801\u5bc6\u7801\u5bc6\u7801", SAR_OK},
      {"\u5bc6\u7801\u5bc6\u7801\u5bc6", SAR_PIN_LEN_RANGE},
      // Seven such characters fit the character bound but not the 19-byte buffer.
      {"\u5bc6\u7801\u5bc6\u7801\u5bc6\u7801\u5bc6", SAR_PIN_LEN_RANGE},
  };
  std::string current = "740352";
  for (const Case& c : cases) {
    SCOPED_TRACE("new PIN of " + std::to_string(c.newPin.size()) + " bytes");
    uint32_t left = 99;
    EXPECT_EQ(key->ChangePin(current, c.newPin, &left), c.expected);
    EXPECT_EQ(left, 10u);  // a refusal spends no attempt, a success restores the count
    PinInfo info;
    ASSERT_EQ(key->GetPinInfo(&info), SAR_OK);
    EXPECT_EQ(info.remainingRetries, 10u);
    if (c.expected == SAR_OK) current = c.newPin;
  }
  uint32_t left = 0;
  EXPECT_EQ(key->VerifyPin(current, &left), SAR_OK);
}

TEST(Pin, FactoryPinIsASettingOfTheKey) {
  TempDir dir;
  KeyOptions options;
  options.factoryPin = "24680";
  auto key = NewKey(dir, "K1", options);
  ASSERT_TRUE(key);
  uint32_t left = 0;
  EXPECT_EQ(key->VerifyPin("740352", &left), SAR_PIN_INCORRECT);
  EXPECT_EQ(key->VerifyPin("24680", &left), SAR_OK);
}

// The administrator PIN unblocks a user PIN locked by wrong tries: a new user PIN with
// a full counter, and the key pair stays. Wrong administrator PINs cost their own tries.
TEST(AdminPin, UnblockGivesANewUserPinAndKeepsTheKeyPair) {
  TempDir dir;
  auto key = NewKey(dir, "K1");
  ASSERT_TRUE(key);
  std::string words;
  ECCPUBLICKEYBLOB before{};
  ASSERT_EQ(key->GenerateKeyPair(&words, &before), SAR_OK);
  uint32_t left = 0;
  for (int i = 0; i < 10; ++i) key->VerifyPin("111111", &left);
  ASSERT_EQ(key->VerifyPin("740352", &left), SAR_PIN_LOCKED);

  EXPECT_EQ(key->UnblockPin("87654321", "Abc123", &left), SAR_PIN_INCORRECT);
  EXPECT_EQ(left, 9u);
  EXPECT_EQ(key->UnblockPin("12345678", "12345", &left), SAR_PIN_LEN_RANGE);
  EXPECT_EQ(left, 9u);  // refused before any try
  EXPECT_EQ(key->VerifyPin("740352", &left), SAR_PIN_LOCKED);
  ASSERT_EQ(key->UnblockPin("12345678", "Abc123", &left), SAR_OK);
  EXPECT_EQ(left, 10u);

  key.reset();
  key = Reopen(dir, "K1");
  ASSERT_TRUE(key);
  PinInfo info;
  ASSERT_EQ(key->GetPinInfo(&info), SAR_OK);
  EXPECT_EQ(info.remainingRetries, 10u);
  EXPECT_FALSE(info.isDefault);
  EXPECT_EQ(key->VerifyPin("740352", &left), SAR_PIN_INCORRECT);
  EXPECT_EQ(key->VerifyPin("Abc123", &left), SAR_OK);
  ECCPUBLICKEYBLOB after{};
  ASSERT_EQ(key->ExportPublicKey(&after), SAR_OK);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  ASSERT_EQ(key->GetAdminPinInfo(&info), SAR_OK);
  EXPECT_EQ(info.remainingRetries, 10u);
  EXPECT_TRUE(info.isDefault);
}

// Its own counter: wrong administrator PINs leave the user PIN's alone, and a locked
// administrator PIN stays locked (also across a re-open and a right user PIN) until reset.
TEST(AdminPin, ItsCounterLocksDurablyAndOnlyResetEndsTheLock) {
  TempDir dir;
  auto key = NewKey(dir, "K1");
  ASSERT_TRUE(key);
  uint32_t left = 0;
  for (uint32_t expected = 9;; --expected) {
    ASSERT_EQ(key->VerifyAdminPin("00000000", &left), SAR_PIN_INCORRECT);
    EXPECT_EQ(left, expected);
    if (expected == 0) break;
  }
  PinInfo info;
  ASSERT_EQ(key->GetPinInfo(&info), SAR_OK);
  EXPECT_EQ(info.remainingRetries, 10u);
  EXPECT_EQ(key->VerifyPin("740352", &left), SAR_OK);
  key.reset();
  key = Reopen(dir, "K1");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->VerifyAdminPin("12345678", &left), SAR_PIN_LOCKED);
  EXPECT_EQ(key->ChangeAdminPin("12345678", "24681357", &left), SAR_PIN_LOCKED);
  EXPECT_EQ(key->UnblockPin("12345678", "Abc123", &left), SAR_PIN_LOCKED);
  EXPECT_EQ(left, 0u);
  ASSERT_EQ(key->GetAdminPinInfo(&info), SAR_OK);
  EXPECT_EQ(info.remainingRetries, 0u);
  ASSERT_EQ(key->Reset(), SAR_OK);
  EXPECT_EQ(key->VerifyAdminPin("12345678", &left), SAR_OK);
  EXPECT_EQ(left, 10u);
}

TEST(AdminPin, ChangeFollowsTheNewPinRulesAndTheFactoryValueIsASetting) {
  TempDir dir;
  KeyOptions options;
  options.factoryAdminPin = "24681357";
  auto key = NewKey(dir, "K1", options);
  ASSERT_TRUE(key);
  PinInfo info;
  ASSERT_EQ(key->GetAdminPinInfo(&info), SAR_OK);
  EXPECT_TRUE(info.isDefault);
  EXPECT_EQ(info.maxRetries, 10u);
  uint32_t left = 0;
  EXPECT_EQ(key->VerifyAdminPin("12345678", &left), SAR_PIN_INCORRECT);
  EXPECT_EQ(key->ChangeAdminPin("24681357", "12345", &left), SAR_PIN_LEN_RANGE);
  EXPECT_EQ(left, 9u);  // the length is checked before a try; the wrong PIN above cost one
  ASSERT_EQ(key->ChangeAdminPin("24681357", "Admin2024", &left), SAR_OK);
  EXPECT_EQ(left, 10u);
  const std::string text = test::ReadFile(key->StateFile());
  EXPECT_EQ(text.find("Admin2024"), std::string::npos);
  EXPECT_EQ(text.find("24681357"), std::string::npos);
  key.reset();
  key = Reopen(dir, "K1");
  ASSERT_TRUE(key);
  ASSERT_EQ(key->GetAdminPinInfo(&info), SAR_OK);
  EXPECT_FALSE(info.isDefault);
  EXPECT_EQ(key->VerifyAdminPin("Admin2024", &left), SAR_OK);
  // The user PIN is not the administrator PIN, nor the other way round.
  EXPECT_EQ(key->VerifyPin("Admin2024", &left), SAR_PIN_INCORRECT);
  EXPECT_EQ(key->VerifyAdminPin("740352", &left), SAR_PIN_INCORRECT);
}

}  // namespace
}  // namespace vkey
