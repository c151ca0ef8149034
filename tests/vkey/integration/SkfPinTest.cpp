// The user PIN through libSKF's function list, against a real daemon.
#include "DaemonFixture.h"

namespace vkey::test {
namespace {

struct PinState {
  ULONG max = 0;
  ULONG remaining = 0;
  // Starts at neither 0 nor 1, so a flag the library failed to write cannot pass for an answer.
  BOOL isDefault = -1;
};

// Uses EXPECT because ASSERT cannot return from a function that yields a value. If the call fails,
// the test goes on with whatever the fields then hold.
PinState pinInfo(HAPPLICATION app) {
  PinState s;
  EXPECT_EQ(skf().list->SKF_GetPINInfo(app, SKF_USER_TYPE, &s.max, &s.remaining, &s.isDefault),
            SAR_OK);
  return s;
}

// The PIN is taken by value because the library wants a writable pointer, and the caller's string
// stays untouched.
ULONG verify(HAPPLICATION app, std::string pin, ULONG* retry) {
  return skf().list->SKF_VerifyPIN(app, SKF_USER_TYPE, pin.data(), retry);
}

ULONG change(HAPPLICATION app, std::string oldPin, std::string newPin, ULONG* retry) {
  return skf().list->SKF_ChangePIN(app, SKF_USER_TYPE, oldPin.data(), newPin.data(), retry);
}

// The inner block ends the first session before the daemon restarts. What the second session reads
// must therefore have outlived the old daemon.
TEST_F(KeyFixture, PinCountsWrongTriesAndChangeClearsTheDefaultFlagDurably) {
  {
    SkfSession s;
    ASSERT_EQ(s.result(), SAR_OK);
    PinState st = pinInfo(s.app);
    EXPECT_EQ(st.max, 10u);
    EXPECT_EQ(st.remaining, 10u);
    EXPECT_EQ(st.isDefault, 1);

    ULONG retry = 99;
    EXPECT_EQ(verify(s.app, "000000", &retry), SAR_PIN_INCORRECT);
    EXPECT_EQ(retry, 9u);
    // A wrong old PIN in a change draws on the same counter as a failed verify: 10, then 9, then
    // 8.
    EXPECT_EQ(change(s.app, "111111", "222222", &retry), SAR_PIN_INCORRECT);
    EXPECT_EQ(retry, 8u);
    EXPECT_EQ(pinInfo(s.app).remaining, 8u);

    // A correct PIN puts the count back to ten.
    EXPECT_EQ(verify(s.app, "740352", &retry), SAR_OK);
    EXPECT_EQ(pinInfo(s.app).remaining, 10u);
    EXPECT_EQ(change(s.app, "740352", "135790", &retry), SAR_OK);
    st = pinInfo(s.app);
    EXPECT_EQ(st.isDefault, 0);
    EXPECT_EQ(st.remaining, 10u);
    EXPECT_EQ(verify(s.app, "000000", &retry), SAR_PIN_INCORRECT);
  }
  restartDaemon();
  SkfSession s;
  ASSERT_EQ(s.result(), SAR_OK);
  const PinState st = pinInfo(s.app);
  EXPECT_EQ(st.isDefault, 0);
  EXPECT_EQ(st.remaining, 9u) << "the wrong try before the restart was stored";
  ULONG retry = 0;
  // The old PIN is now a wrong one, so the change outlived the restart as well.
  EXPECT_EQ(verify(s.app, "740352", &retry), SAR_PIN_INCORRECT);
  EXPECT_EQ(verify(s.app, "135790", &retry), SAR_OK);
}

TEST_F(KeyFixture, TenWrongPinsLockTheKeyAcrossARestart) {
  {
    SkfSession s;
    ASSERT_EQ(s.result(), SAR_OK);
    ULONG retry = 0;
    for (int i = 0; i < 10; ++i) {
      const ULONG code = verify(s.app, "999999", &retry);
      // The try that uses up the last chance, `i == 9`, may report either the wrong PIN or the
      // lock.
      EXPECT_TRUE(code == SAR_PIN_INCORRECT || (i == 9 && code == SAR_PIN_LOCKED)) << i;
    }
    EXPECT_EQ(retry, 0u);
    // Once locked, even the correct PIN is refused.
    EXPECT_EQ(verify(s.app, "740352", &retry), SAR_PIN_LOCKED);
  }
  restartDaemon();
  SkfSession s;
  ASSERT_EQ(s.result(), SAR_OK);
  ULONG retry = 0;
  EXPECT_EQ(verify(s.app, "740352", &retry), SAR_PIN_LOCKED);
  EXPECT_EQ(change(s.app, "740352", "123456", &retry), SAR_PIN_LOCKED);
  EXPECT_EQ(pinInfo(s.app).remaining, 0u);
}

TEST_F(KeyFixture, OverlongPinsAreRefusedWithoutCostingATry) {
  SkfSession s;
  ASSERT_EQ(s.result(), SAR_OK);
  ULONG retry = 0;
  const std::string huge(200, '7');
  EXPECT_EQ(verify(s.app, huge, &retry), SAR_PIN_LEN_RANGE);
  // The old PIN is correct here, so the refusal comes from the length of the new one.
  EXPECT_EQ(change(s.app, "740352", huge, &retry), SAR_PIN_LEN_RANGE);
  EXPECT_EQ(pinInfo(s.app).remaining, 10u);
}

TEST_F(KeyFixture, NewPinOutsideSixToSixteenCharactersCostsNoTry) {
  SkfSession s;
  ASSERT_EQ(s.result(), SAR_OK);
  std::string current = "740352";
  const std::pair<std::string, ULONG> cases[] = {{"12345", SAR_PIN_LEN_RANGE},
                                                 {std::string(17, '9'), SAR_PIN_LEN_RANGE},
                                                 {"123456", SAR_OK},
                                                 {std::string(16, '5'), SAR_OK}};
  // `current` follows the accepted changes: it stays "740352" through the 5 and 17 character
  // refusals, then becomes "123456", then sixteen fives.
  for (const auto& [newPin, expected] : cases) {
    SCOPED_TRACE(std::to_string(newPin.size()) + " characters");
    // Starting at 99 shows that the call itself wrote the ten, even when it refused the new PIN.
    ULONG retry = 99;
    EXPECT_EQ(change(s.app, current, newPin, &retry), expected);
    EXPECT_EQ(retry, 10u);
    EXPECT_EQ(pinInfo(s.app).remaining, 10u);
    if (expected == SAR_OK) current = newPin;
  }
  ULONG retry = 0;
  // Confirms that the last accepted PIN, at the upper limit of sixteen characters, really works.
  EXPECT_EQ(verify(s.app, current, &retry), SAR_OK);
}

}  // namespace
}  // namespace vkey::test
