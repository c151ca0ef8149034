// The device session against the real device library and a software key: nothing
// here knows the library's internals, only its exported interface.
#include <array>
#include <cstring>
#include <cwctype>
#include <sstream>
#include <string>
#include <vector>

#include "DaemonFixture.h"
#include "common/Dev/device.h"

namespace {

using vkey::test::CommandResult;
using vkey::test::runVkey;

class SessionOverSoftwareKey : public vkey::test::KeyFixture {
 protected:
  void SetUp() override {
    KeyFixture::SetUp();
    if (!HasFatalFailure()) session = std::make_unique<CFPDev>(vkey::test::binDir() + "/SKF.dll");
  }
  void TearDown() override {
    session.reset();
    KeyFixture::TearDown();
  }
  void Vkey(const std::vector<std::string>& args) {
    const CommandResult r = runVkey(args);
    ASSERT_EQ(r.exitCode, 0) << r.out;
  }
  std::unique_ptr<CFPDev> session;
};

struct FingerList {
  FingerList() { info.pRecords = records.data(); }
  FP_INFO info{};
  std::array<FP_RECORD, FP_MAX_RECORDS> records{};
};

size_t WordCount(const std::wstring& words) {
  std::wistringstream in(words);
  size_t n = 0;
  for (std::wstring w; in >> w;) ++n;
  return n;
}

TEST_F(SessionOverSoftwareKey, FirstUseChangesTheFactoryPinAndMakesTheKeyPair) {
  ASSERT_EQ(session->Connect(), SAR_OK);
  ASSERT_NE(session->GetDevName(), nullptr);
  EXPECT_EQ(std::wstring(session->GetDevName()).rfind(L"\\\\?\\USB#VID_2FD0&PID_", 0), 0u);

  bool isDefault = false;
  ASSERT_EQ(session->GetPINInfo(isDefault), SAR_OK);
  EXPECT_TRUE(isDefault);
  ULONG retry = 0;
  EXPECT_EQ(session->VerifyPIN(L"000000", retry), SAR_PIN_INCORRECT);
  EXPECT_EQ(retry, 9u);
  EXPECT_EQ(session->ChangePIN(L"740352", L"Abc123", retry), SAR_OK);
  ASSERT_EQ(session->GetPINInfo(isDefault), SAR_OK);
  EXPECT_FALSE(isDefault);
  EXPECT_EQ(session->VerifyPIN(L"Abc123", retry), SAR_OK);

  ECCPUBLICKEYBLOB blob{};
  EXPECT_EQ(session->ExportPublicKey(blob), SAR_KEYNOTFOUNTERR);
  blob.BitLen = 256;
  std::wstring words;
  ASSERT_EQ(session->Mnemonic_GenECCKeyPair(words, blob), SAR_OK);
  EXPECT_EQ(WordCount(words), 12u);
  ECCPUBLICKEYBLOB generated{};
  ASSERT_EQ(session->ExportPublicKey(generated), SAR_OK);

  // The words typed back with other spacing and case give the same key.
  std::wstring typed = words;
  for (auto& c : typed) c = c == L' ' ? L'\n' : static_cast<wchar_t>(std::towupper(c));
  EXPECT_EQ(session->Mnemonic_RecoverECCKeyPair(typed, blob), SAR_OK);
  ECCPUBLICKEYBLOB recovered{};
  ASSERT_EQ(session->ExportPublicKey(recovered), SAR_OK);
  EXPECT_EQ(std::memcmp(&generated, &recovered, sizeof(generated)), 0);
  EXPECT_EQ(session->Mnemonic_RecoverECCKeyPair(L"abandon abandon", blob), SAR_INDATAERR);
  EXPECT_EQ(session->Disconnect(), SAR_OK);
}

TEST_F(SessionOverSoftwareKey, EnrolsBindsAndMatchesAFingerprint) {
  ASSERT_EQ(session->Connect(), SAR_OK);
  EXPECT_EQ(session->FP_GetFreeId(), 0);
  ULONG retry = 0;
  ASSERT_EQ(session->VerifyPIN(L"740352", retry), SAR_OK);

  FP_RECORD pending{};
  pending.uId = 0;
  char name[FP_NAME_SIZE];
  FingerList list;
  ASSERT_EQ(session->FP_GetInfo(list.info), SAR_OK);
  ASSERT_EQ(CFPDev::FP_CheckName(L"右手拇指", &list.info, name), 0);
  std::memcpy(pending.name, name, sizeof(name));
  pending.uAttr = FP_ATTR_CRYPTO;
  for (ULONG i = 0; i < list.info.uEnrollCount; ++i) {
    Vkey({"touch", "thumb"});
    EXPECT_EQ(session->FP_GetStatus(), FPDEV_FINGER_ON_SENSOR);
    ASSERT_EQ(session->FP_Register(pending), SAR_OK) << "touch " << i;
    Vkey({"lift"});
  }
  EXPECT_EQ(session->FP_GetStatus(), SAR_OK);

  FingerList after;
  ASSERT_EQ(session->FP_GetInfo(after.info), SAR_OK);
  ASSERT_EQ(after.info.uCount, 1u);
  EXPECT_EQ(FP_RecordName(after.records[0]), L"右手拇指");
  EXPECT_EQ(CFPDev::FP_CheckName(L"右手拇指", &after.info, name), -4);
  EXPECT_EQ(session->FP_GetFreeId(), 1);

  ULONG value = 0;
  Vkey({"touch", "thumb"});
  EXPECT_EQ(session->FP_Match(value), SAR_OK);
  Vkey({"lift"});
  ASSERT_EQ(session->FP_ToggleBind(0, after.records[0].uAttr), SAR_OK);
  Vkey({"touch", "thumb"});
  EXPECT_EQ(session->FP_Match(value), FP_ERR_NO_PERMISSION) << "unbound: matched, not allowed";
  Vkey({"lift"});
  Vkey({"touch", "stranger"});
  EXPECT_EQ(session->FP_Match(value), FP_ERR_NO_MATCH);
  Vkey({"lift"});
  EXPECT_EQ(session->Disconnect(), SAR_OK);
}

// The proof the key asks for lives in the session: a PIN verified on it serves its
// changes until it disconnects, and a session that never proved anything changes nothing.
TEST_F(SessionOverSoftwareKey, TheSessionsProofServesItsChangesUntilItDisconnects) {
  ASSERT_EQ(session->Connect(), SAR_OK);
  std::wstring words;
  ECCPUBLICKEYBLOB blob{};
  EXPECT_EQ(session->Mnemonic_GenECCKeyPair(words, blob), SAR_USER_NOT_LOGGED_IN);
  EXPECT_TRUE(words.empty());
  ULONG retry = 0;
  ASSERT_EQ(session->VerifyPIN(L"740352", retry), SAR_OK);
  ASSERT_EQ(session->Mnemonic_GenECCKeyPair(words, blob), SAR_OK);
  ECCPUBLICKEYBLOB made{};
  ASSERT_EQ(session->ExportPublicKey(made), SAR_OK);

  ASSERT_EQ(session->Disconnect(), SAR_OK);
  ASSERT_EQ(session->Connect(), SAR_OK);
  EXPECT_EQ(session->Mnemonic_RecoverECCKeyPair(
                L"abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                L"abandon abandon about",
                blob),
            SAR_USER_NOT_LOGGED_IN);
  ECCPUBLICKEYBLOB still{};
  ASSERT_EQ(session->ExportPublicKey(still), SAR_OK);
  EXPECT_EQ(std::memcmp(&made, &still, sizeof made), 0);
}

TEST_F(SessionOverSoftwareKey, AnUnpluggedKeyIsNotFound) {
  Vkey({"unplug", firstSerial()});
  EXPECT_EQ(session->Connect(), FPDEV_NO_DEVICE);
  EXPECT_FALSE(session->IsConnected());
}

}  // namespace
