// The login proof from both ends: the key's model signs, the module's verifier (OpenSSL's
// SM2) checks, and every field the signature covers is bound by it.
#include <gtest/gtest.h>

#include <array>

#include "MorvaneToolForWBF/pam/ProofCheck.h"
#include "tests/vkey/core/TempDir.h"
#include "vkey/core/KeyCodes.h"
#include "vkey/core/VirtualKey.h"

namespace {

using namespace vkey;

constexpr char kAlice[] = "S-1-22-1-1000";
constexpr char kBob[] = "S-1-22-1-1001";

class LoginProofTest : public ::testing::Test {
 protected:
  void SetUp() override {
    key = test::NewKey(dir, "VKLOGIN1");
    ASSERT_TRUE(key);
    EnrolLogin(kAlice, 1, "thumb");
    EnrolLogin(kBob, 2, "index");
    challenge.fill(0x5A);
  }

  void EnrolLogin(const char* identity, uint32_t subFactor, const char* finger) {
    ASSERT_EQ(key->WbfEnrollBegin(identity, subFactor), kWinBioOk);
    uint32_t rc = kWinBioMoreData;
    while (rc == kWinBioMoreData) {
      ASSERT_EQ(key->Touch(finger), SAR_OK);
      rc = key->WbfEnrollCapture(nullptr);
    }
    ASSERT_EQ(rc, kWinBioOk);
    ASSERT_EQ(key->WbfEnrollCommit(), kWinBioOk);
  }

  pam_morvane::LoginPublicKey Registered() const {
    std::array<uint8_t, 64> xy{};
    sm2::Scalar x{}, y{};
    key->LoginPublicKey(&x, &y);
    std::copy(x.begin(), x.end(), xy.begin());
    std::copy(y.begin(), y.end(), xy.begin() + 32);
    return pam_morvane::FromCoordinates(xy);
  }

  uint32_t Prove(const char* identity, const char* finger, VirtualKey::LoginProof* proof) {
    key->Touch(finger);
    return key->ProveLogin(identity, challenge, proof);
  }

  test::TempDir dir;
  std::unique_ptr<VirtualKey> key;
  std::array<uint8_t, 32> challenge{};
};

TEST_F(LoginProofTest, TheUsersFingerGivesAProofThatBindsEveryField) {
  const pam_morvane::LoginPublicKey registered = Registered();
  VirtualKey::LoginProof proof;
  ASSERT_EQ(Prove(kAlice, "thumb", &proof), SAR_OK);
  EXPECT_EQ(proof.recordId, 0u);
  EXPECT_TRUE(pam_morvane::VerifyLoginProof(registered, challenge, kAlice, 0, "VKLOGIN1", proof.r,
                                            proof.s));
  // Another challenge, user, record or key: the same signature proves nothing.
  std::array<uint8_t, 32> other = challenge;
  other[31] ^= 1;
  EXPECT_FALSE(
      pam_morvane::VerifyLoginProof(registered, other, kAlice, 0, "VKLOGIN1", proof.r, proof.s));
  EXPECT_FALSE(
      pam_morvane::VerifyLoginProof(registered, challenge, kBob, 0, "VKLOGIN1", proof.r, proof.s));
  EXPECT_FALSE(pam_morvane::VerifyLoginProof(registered, challenge, kAlice, 1, "VKLOGIN1", proof.r,
                                             proof.s));
  EXPECT_FALSE(pam_morvane::VerifyLoginProof(registered, challenge, kAlice, 0, "VKLOGIN2", proof.r,
                                             proof.s));
  // A reset makes a new login key: the old registration no longer verifies its proofs.
  ASSERT_EQ(key->Reset(), SAR_OK);
  EnrolLogin(kAlice, 1, "thumb");
  ASSERT_EQ(Prove(kAlice, "thumb", &proof), SAR_OK);
  EXPECT_NE(Registered(), registered);
  EXPECT_FALSE(pam_morvane::VerifyLoginProof(registered, challenge, kAlice, 0, "VKLOGIN1", proof.r,
                                             proof.s));
  EXPECT_TRUE(pam_morvane::VerifyLoginProof(Registered(), challenge, kAlice, 0, "VKLOGIN1", proof.r,
                                            proof.s));
}

TEST_F(LoginProofTest, OnlyTheUsersLoginRecordsMatchAndMissesCountInTheKeysLimit) {
  VirtualKey::LoginProof proof;
  // Bob's login finger is no finger of Alice's; nor an unknown one.
  EXPECT_EQ(Prove(kAlice, "index", &proof), FP_ERR_NO_MATCH);
  EXPECT_EQ(Prove(kAlice, "pinky", &proof), FP_ERR_NO_MATCH);
  EXPECT_EQ(key->GetKeyStatus().matchFailures, 2u);
  // A match ends the run.
  EXPECT_EQ(Prove(kBob, "index", &proof), SAR_OK);
  EXPECT_EQ(proof.recordId, 1u);
  EXPECT_EQ(key->GetKeyStatus().matchFailures, 0u);
  for (uint32_t miss = 1; miss < kMatchFailureLimit; ++miss) {
    EXPECT_EQ(Prove(kAlice, "pinky", &proof), FP_ERR_NO_MATCH);
  }
  EXPECT_EQ(Prove(kAlice, "pinky", &proof), SAR_PIN_LOCKED);
  EXPECT_EQ(Prove(kAlice, "thumb", &proof), SAR_PIN_LOCKED);
  uint32_t left = 0;
  ASSERT_EQ(key->VerifyPin("740352", &left), SAR_OK);
  EXPECT_EQ(Prove(kAlice, "thumb", &proof), SAR_OK);

  // No touch; a user without a login record here (the placement stays on the sensor).
  EXPECT_EQ(key->ProveLogin(kAlice, challenge, &proof), kFpErrNoFinger);
  key->Touch("thumb");
  EXPECT_EQ(key->ProveLogin("S-1-22-1-7", challenge, &proof), kFpErrNoLoginRecord);
  EXPECT_EQ(key->ProveLogin(kAlice, challenge, &proof), SAR_OK);
  EXPECT_EQ(key->ProveLogin(kAlice, std::span(challenge).first(16), &proof), SAR_INVALIDPARAMERR);
}

}  // namespace
