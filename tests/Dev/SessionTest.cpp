/*
 * Follows a session from loading its library through enumeration, opening and closing, with the
 * PIN and key calls made in between. Result codes in the script make a chosen step fail, and the
 * call log shows which library functions ran and in what order. One table of operations serves two
 * tests, first without a library and then without a connection, so that both refusals are checked
 * for the same set.
 */
#include <functional>
#include <string>
#include <vector>

#include "FakeDevice.h"

using namespace std::string_literals;
using Calls = std::vector<std::string>;

namespace {

// Every operation that needs a loaded library and a connection.
const std::vector<std::pair<const char*, std::function<ULONG(CFPDev&)>>> kSessionOps = {
    {"GetPINInfo",
     [](CFPDev& d) {
       // Left without a value because the tests that run this table look only at the returned
       // code.
       bool isDefault;
       return d.GetPINInfo(isDefault);
     }},
    {"VerifyPIN",
     [](CFPDev& d) {
       ULONG r;
       return d.VerifyPIN(L"123456", r);
     }},
    {"ChangePIN",
     [](CFPDev& d) {
       ULONG r = 0;
       return d.ChangePIN(L"123456", L"654321", r);
     }},
    {"ExportPublicKey",
     [](CFPDev& d) {
       ECCPUBLICKEYBLOB b{};
       return d.ExportPublicKey(b);
     }},
    {"Disconnect", [](CFPDev& d) { return d.Disconnect(); }},
    {"GenECCKeyPair",
     [](CFPDev& d) {
       std::wstring m;
       ECCPUBLICKEYBLOB b{};
       return d.Mnemonic_GenECCKeyPair(m, b);
     }},
    {"RecoverECCKeyPair",
     [](CFPDev& d) {
       ECCPUBLICKEYBLOB b{};
       return d.Mnemonic_RecoverECCKeyPair(L"a b", b);
     }},
};

}  // namespace

TEST(SessionWithoutLibrary, EveryOperationReportsTheMissingLibrary) {
  for (const char* file : {"libNoSuchLibrary.so", "libSKFNoList.so"}) {
    CFPDev dev(platform::GetProgramFolder() + file);
    // Construction itself reports nothing; the load failure comes out as the result of each call.
    EXPECT_EQ(dev.Connect(), FPDEV_LOAD_DLL_FAIL) << file;
    // A missing library outranks a missing connection: the same operations give
    // FPDEV_NOT_CONNECTED once a library is loaded.
    for (const auto& [name, op] : kSessionOps) EXPECT_EQ(op(dev), FPDEV_LOAD_DLL_FAIL) << name;
    EXPECT_FALSE(dev.IsConnected());
    EXPECT_EQ(dev.GetDevName(), nullptr);
  }
}

// A bare library name would let the loader search the system (and here find the fake,
// already loaded under that name); the session refuses instead.
TEST(SessionWithoutLibrary, ALibraryWithoutAFolderIsRefusedNotSearchedFor) {
  FakeLibrary fake{"libSKF.so"};
  fake.script().enumNames = "key-one\0\0"s;
  for (const char* bare : {"SKF.dll", "libSKF.so"}) {
    CFPDev dev(bare);
    EXPECT_EQ(dev.Connect(), FPDEV_LOAD_DLL_FAIL) << bare;
  }
  EXPECT_TRUE(fake.script().calls.empty());
  // The same file name with a folder in front connects, so the refusals above come from the
  // missing folder and not from the name.
  CFPDev beside(platform::GetProgramFolder() + "SKF.dll");
  EXPECT_EQ(beside.Connect(), SAR_OK) << "the same library by its path loads";
}

TEST_F(FakeDeviceTest, OperationsNeedAConnection) {
  for (const auto& [name, op] : kSessionOps) EXPECT_EQ(op(dev), FPDEV_NOT_CONNECTED) << name;
  // This clears the log, so the three entries counted at the end are the container, application
  // and device closes of the one successful Disconnect. The refused operations add none.
  ConnectFresh();
  ASSERT_EQ(dev.Disconnect(), SAR_OK);
  for (const auto& [name, op] : kSessionOps) EXPECT_EQ(op(dev), FPDEV_NOT_CONNECTED) << name;
  EXPECT_EQ(script().calls.size(), 3u) << "only the first Disconnect reaches the library";
}

TEST_F(FakeDeviceTest, ConnectOpensTheFirstKeysDefaultApplicationAndContainer) {
  ASSERT_EQ(dev.Connect(), SAR_OK);
  EXPECT_TRUE(dev.IsConnected());
  // Enumeration takes two calls, the first with a null buffer to learn the size and the second to
  // fetch the names. The fixture lists key-one and key-two, and the first is taken.
  EXPECT_EQ(script().calls,
            (Calls{"SKF_EnumDev 1 null", "SKF_EnumDev 1 buffer", "SKF_ConnectDev key-one",
                   "SKF_OpenApplication dev DEFAULT", "SKF_OpenContainer app DEFAULT"}));
  ASSERT_NE(dev.GetDevName(), nullptr);
  EXPECT_EQ(std::wstring(dev.GetDevName()), L"key-one");
}

TEST_F(FakeDeviceTest, DisconnectClosesInOrderAndKeepsTheName) {
  ConnectFresh();
  EXPECT_EQ(dev.Disconnect(), SAR_OK);
  // Closing reverses the opening order, because the container was opened on the application and
  // the application on the device.
  EXPECT_EQ(script().calls,
            (Calls{"SKF_CloseContainer con", "SKF_CloseApplication app", "SKF_DisConnectDev dev"}));
  EXPECT_FALSE(dev.IsConnected());
  EXPECT_EQ(std::wstring(dev.GetDevName()), L"key-one");
  EXPECT_EQ(dev.Disconnect(), FPDEV_NOT_CONNECTED);
}

TEST_F(FakeDeviceTest, ReconnectClosesTheOldConnectionFirst) {
  ConnectFresh();
  ASSERT_EQ(dev.Connect(), SAR_OK);
  // The new enumeration runs before the old handles are closed. That order is what lets a failed
  // enumeration leave the existing connection usable.
  EXPECT_EQ(script().calls,
            (Calls{"SKF_EnumDev 1 null", "SKF_EnumDev 1 buffer", "SKF_CloseContainer con",
                   "SKF_CloseApplication app", "SKF_DisConnectDev dev", "SKF_ConnectDev key-one",
                   "SKF_OpenApplication dev DEFAULT", "SKF_OpenContainer app DEFAULT"}));
}

TEST_F(FakeDeviceTest, EnumerationFailuresLeaveTheSessionAsItWas) {
  struct Case {
    std::string names;
    ULONG sizeRc, fillRc, expected;
  };
  // A list without a name means no device, whether it is empty or holds only zeros. A failing size
  // query and a failing fill each return their own code.
  const Case cases[] = {
      {"\0\0"s, SAR_OK, SAR_OK, FPDEV_NO_DEVICE},
      {""s, SAR_OK, SAR_OK, FPDEV_NO_DEVICE},
      {"k\0\0"s, SAR_FAIL, SAR_OK, SAR_FAIL},
      {"k\0\0"s, SAR_OK, SAR_TIMEOUTERR, SAR_TIMEOUTERR},
      // A name list beyond any real one is refused before anything is allocated.
      {std::string(4097, 'k'), SAR_OK, SAR_OK, SAR_INDATALENERR},
  };
  for (const Case& c : cases) {
    script().enumNames = "key-one\0\0"s;
    // Each round first connects with a good list; the bad names and codes are set afterwards so
    // that they hit only the second Connect.
    ConnectFresh();
    script().enumNames = c.names;
    script().enumSizeRc = c.sizeRc;
    script().enumFillRc = c.fillRc;
    EXPECT_EQ(dev.Connect(), c.expected);
    if (c.names.size() > 4096) {
      EXPECT_EQ(script().calls, (Calls{"SKF_EnumDev 1 null"})) << "no fill after a bad size";
    }
    EXPECT_TRUE(dev.IsConnected()) << "a failed enumeration keeps the old connection";
    EXPECT_EQ(std::wstring(dev.GetDevName()), L"key-one");
    // Success codes must be back before the next round, which begins by connecting again.
    script().enumSizeRc = script().enumFillRc = SAR_OK;
    script().enumNames = "key-one\0\0"s;
    ASSERT_EQ(dev.Disconnect(), SAR_OK);
  }
}

TEST_F(FakeDeviceTest, AFailedOpenLeavesNothingOpen) {
  struct Case {
    ULONG connectRc, appRc, containerRc;
    Calls closes;
  };
  // Each step that succeeded before the failure has to be undone: a refused device leaves nothing
  // to close, a refused application leaves the device, and a refused container leaves the
  // application and then the device.
  const Case cases[] = {
      {SAR_DEVICE_REMOVED, SAR_OK, SAR_OK, {}},
      {SAR_OK, SAR_APPLICATION_NOT_EXISTS, SAR_OK, {"SKF_DisConnectDev dev"}},
      {SAR_OK, SAR_OK, SAR_FILE_NOT_EXIST, {"SKF_CloseApplication app", "SKF_DisConnectDev dev"}},
  };
  for (const Case& c : cases) {
    // Constructing this resets the script of the shared loaded copy, so codes and calls from the
    // previous round do not carry over.
    FakeLibrary fresh("libSKF.so");
    fresh.script().enumNames = "name\0\0"s;
    fresh.script().connectRc = c.connectRc;
    fresh.script().openApplicationRc = c.appRc;
    fresh.script().openContainerRc = c.containerRc;
    CFPDev session;
    // The first failing step decides the result, since the later ones are not reached.
    const ULONG expected = c.connectRc ? c.connectRc : c.appRc ? c.appRc : c.containerRc;
    EXPECT_EQ(session.Connect(), expected);
    EXPECT_FALSE(session.IsConnected());
    ASSERT_NE(session.GetDevName(), nullptr) << "the chosen name is kept even on failure";
    EXPECT_EQ(std::wstring(session.GetDevName()), L"name");
    Calls closes;
    for (const auto& call : fresh.script().calls) {
      // Two prefixes are needed because the device's closing call is spelled SKF_DisConnectDev.
      if (call.starts_with("SKF_Close") || call.starts_with("SKF_DisConnect")) {
        closes.push_back(call);
      }
    }
    EXPECT_EQ(closes, c.closes);
    EXPECT_EQ(session.Disconnect(), FPDEV_NOT_CONNECTED);
  }
}

TEST_F(FakeDeviceTest, NameListWithoutTerminatorIsReadSafely) {
  script().enumNames = std::string(40, 'x');  // no zero anywhere
  ASSERT_EQ(dev.Connect(), SAR_OK);
  // Without a zero, the reported size ends the name, and all 40 characters are kept.
  EXPECT_EQ(std::wstring(dev.GetDevName()), std::wstring(40, L'x'));
}

TEST_F(FakeDeviceTest, PinInfoPassesOnlyTheDefaultFlag) {
  ConnectFresh();
  bool isDefault = false;
  script().defaultPin = 1;
  EXPECT_EQ(dev.GetPINInfo(isDefault), SAR_OK);
  EXPECT_TRUE(isDefault);
  // The flag is still true from the previous call, so a result that was not written would show up
  // here.
  script().defaultPin = 0;
  EXPECT_EQ(dev.GetPINInfo(isDefault), SAR_OK);
  EXPECT_FALSE(isDefault);
  EXPECT_EQ(script().calls.back(), "SKF_GetPINInfo app 1");
}

TEST_F(FakeDeviceTest, VerifyPinPassesUtf8AndTheRetryCount) {
  ConnectFresh();
  script().verifyPinRc = SAR_PIN_INCORRECT;
  script().retryCountOut = 7;
  // A starting value unlike the scripted 7 proves that the count is delivered even when
  // verification fails.
  ULONG retry = 99;
  EXPECT_EQ(dev.VerifyPIN(L"12345密", retry), SAR_PIN_INCORRECT);
  EXPECT_EQ(retry, 7u);
  EXPECT_EQ(script().lastPin, "12345\xE5\xAF\x86");
  EXPECT_EQ(script().calls.back(), "SKF_VerifyPIN app 1");
}

TEST_F(FakeDeviceTest, ChangePinLeavesTheRetryCountToTheLibrary) {
  ConnectFresh();
  // The value survives a successful change, so callers must set the count themselves before the
  // call.
  ULONG retry = 42;
  EXPECT_EQ(dev.ChangePIN(L"740352", L"abc123", retry), SAR_OK);
  EXPECT_EQ(retry, 42u);
  EXPECT_EQ(script().lastOldPin, "740352");
  EXPECT_EQ(script().lastNewPin, "abc123");
}

TEST_F(FakeDeviceTest, PinsThatDoNotFitAreRefusedBeforeTheLibrary) {
  ConnectFresh();
  struct Case {
    std::wstring oldPin, newPin;
    bool verifyFits, changeFits;
  };
  // Limits are in UTF-8 bytes and differ by operation: VerifyPIN takes up to 31, ChangePIN up to
  // 19 for the old and the new PIN alike. Seven three-byte characters make 21 bytes, so such a PIN
  // can be verified but not changed.
  const Case cases[] = {
      {std::wstring(19, L'1'), L"123456", true, true},
      {std::wstring(20, L'1'), L"123456", true, false},
      {L"123456", std::wstring(20, L'2'), true, false},
      {std::wstring(31, L'1'), L"123456", true, false},
      {std::wstring(32, L'1'), L"123456", false, false},
      {std::wstring(6, L'密'), L"123456", true, true},    // 18 bytes
      {std::wstring(7, L'密'), L"123456", true, false},   // 21 bytes
      {std::wstring(11, L'密'), L"123456", false, false}  // 33 bytes
  };
  for (const Case& c : cases) {
    script().calls.clear();
    ULONG retry = 0;
    EXPECT_EQ(dev.VerifyPIN(c.oldPin, retry), c.verifyFits ? SAR_OK : SAR_PIN_LEN_RANGE);
    EXPECT_EQ(dev.ChangePIN(c.oldPin, c.newPin, retry), c.changeFits ? SAR_OK : SAR_PIN_LEN_RANGE);
    // Each flag counts as 0 or 1, so the log must hold exactly the accepted calls. With a 20-byte
    // old PIN that is 1 + 0, the verification alone.
    EXPECT_EQ(script().calls.size(), size_t{c.verifyFits} + size_t{c.changeFits});
  }
}

TEST_F(FakeDeviceTest, ExportAsksForTheSigningKeyIn132Bytes) {
  ConnectFresh();
  ECCPUBLICKEYBLOB blob{};
  EXPECT_EQ(dev.ExportPublicKey(blob), SAR_OK);
  EXPECT_EQ(script().calls.back(), "SKF_ExportPublicKey con 1");
  EXPECT_EQ(script().lastLength, 132u);
  script().exportRc = SAR_KEYNOTFOUNTERR;
  EXPECT_EQ(dev.ExportPublicKey(blob), SAR_KEYNOTFOUNTERR);
}

TEST_F(FakeDeviceTest, EmptyFunctionSlotsAreNeverCalled) {
  fake.list().SKF_VerifyPIN = nullptr;
  fake.list().SKF_ExportPublicKey = nullptr;
  ConnectFresh();
  ULONG retry = 0;
  ECCPUBLICKEYBLOB blob{};
  EXPECT_EQ(dev.VerifyPIN(L"123456", retry), SAR_NOTSUPPORTYETERR);
  EXPECT_EQ(dev.ExportPublicKey(blob), SAR_NOTSUPPORTYETERR);
  // Emptied after a successful Connect, the slot is already missed by the next one. The session
  // therefore checks the library's list at call time and does not rely on what it found earlier.
  fake.list().SKF_EnumDev = nullptr;
  EXPECT_EQ(dev.Connect(), SAR_NOTSUPPORTYETERR);
}
