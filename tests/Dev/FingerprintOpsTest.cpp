/*
 * Drives the fingerprint operations against the scripted fake and checks the name helpers, which
 * need no device. A device test puts records, counts or result codes into the script, calls the
 * session, then compares the returned value and often the logged call, which reads as function,
 * handle and arguments. The last test opens a library without the vendor entries and expects the
 * session to answer by itself.
 */
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "FakeDevice.h"
#include "platform/base/Utf8.h"

namespace {

FP_RECORD Record(ULONG id, const char* name = "", ULONG attr = FP_ATTR_CRYPTO) {
  FP_RECORD r{};
  r.uId = id;
  // Copies up to the full field: a name that fills it gets no terminator, a shorter one is padded
  // with zeros.
  std::strncpy(r.name, name, sizeof(r.name));
  r.uAttr = attr;
  return r;
}

std::vector<FP_RECORD> Records(std::initializer_list<ULONG> ids) {
  std::vector<FP_RECORD> out;
  for (ULONG id : ids) out.push_back(Record(id));
  return out;
}

}  // namespace

TEST_F(FakeDeviceTest, FreeIdFollowsTheStoredIdentifiers) {
  struct Case {
    const char* what;
    ULONG maxCount;
    std::vector<FP_RECORD> records;
    int32_t expected;
  };
  // The answer is the lowest unused identifier from 0 to 9, or -1. Nine records with 1 stored
  // twice still leave 7 free. Ten records under a maximum of 10 give -1 although 9 is unused,
  // since the count has reached the limit. A maximum of 12 with 0 to 9 taken also gives -1,
  // because 10 and 11 are not handed out.
  const Case cases[] = {
      {"gap", 10, Records({0, 1, 3}), 2},
      {"empty", 10, {}, 0},
      {"full", 10, Records({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), -1},
      {"duplicate id", 10, Records({0, 1, 1, 2, 3, 4, 5, 6, 8}), 7},
      {"counts equal, one id out of range", 10, Records({0, 1, 2, 3, 4, 5, 6, 7, 8, 42}), -1},
      {"no room", 0, {}, -1},
      {"room beyond ten only", 12, Records({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), -1},
  };
  for (const Case& c : cases) {
    script().maxCount = c.maxCount;
    script().records = c.records;
    EXPECT_EQ(dev.FP_GetFreeId(), c.expected) << c.what;
  }
}

TEST_F(FakeDeviceTest, FreeIdIsMinusOneWhenTheListCannotBeRead) {
  // A failed read and a full device both give -1, so a caller cannot tell them apart by this
  // value.
  script().getInfoRc = SAR_DEVICE_REMOVED;
  EXPECT_EQ(dev.FP_GetFreeId(), -1);
}

TEST_F(FakeDeviceTest, AnOverstatedCountNeverReadsPastTheRecords) {
  script().records = Records({0, 1});
  script().countOverride = true;
  // The count is only the library's claim. With 1000 claimed and two records stored, the search
  // has to stay inside the record array and still find 2.
  script().count = 1000;
  EXPECT_EQ(dev.FP_GetFreeId(), 2);
}

TEST(FingerprintName, CheckNameResults) {
  std::array<FP_RECORD, FP_MAX_RECORDS> stored{Record(0, "Thumb"), Record(1, "\xC3\x84pfel")};
  FP_INFO info{};
  info.pRecords = stored.data();
  info.uCount = 2;

  struct Case {
    std::wstring name;
    int32_t expected;
  };
  const Case cases[] = {
      {std::wstring(30, L'a'), 0},
      {std::wstring(31, L'a'), -3},
      {std::wstring(10, L'指'), 0},   // 30 bytes
      {std::wstring(11, L'指'), -3},  // 33 bytes
      {L"", -2},
      {L"   ", 0},
      {L"thumb", -4},
      {L"THUMB", -4},
      {L"\u00E4pfel", 0},  // differs from a stored name only in a non-ASCII letter's case
      {L"\u00C4PFEL", -4},
  };
  for (const Case& c : cases) {
    char out[FP_NAME_SIZE];
    // Non-zero filler makes a missing terminator show in the string comparison below.
    std::memset(out, 0x7F, sizeof(out));
    EXPECT_EQ(CFPDev::FP_CheckName(c.name, &info, out), c.expected);
    // A duplicate still delivers its converted name; for -2 and -3 the buffer is not examined.
    if (c.expected == 0 || c.expected == -4) {
      EXPECT_EQ(std::string(out), platform::WideToUtf8(c.name));
    }
  }
}

TEST(FingerprintName, CheckNameRefusesMissingArguments) {
  std::array<FP_RECORD, FP_MAX_RECORDS> stored{};
  FP_INFO info{};
  info.pRecords = stored.data();
  char out[FP_NAME_SIZE];
  EXPECT_EQ(CFPDev::FP_CheckName(L"x", nullptr, out), -1);
  EXPECT_EQ(CFPDev::FP_CheckName(L"x", &info, nullptr), -1);
  // A header without a record array is refused even though its count is 0.
  info.pRecords = nullptr;
  EXPECT_EQ(CFPDev::FP_CheckName(L"x", &info, out), -1);
}

TEST(FingerprintName, RecordNamesAreReadWithinTheirField) {
  FP_RECORD r{};
  std::memset(r.name, 'z', sizeof(r.name));  // no terminator
  r.uAttr = 0x41;                            // must not leak into the name
  EXPECT_EQ(FP_RecordName(r), std::wstring(32, L'z'));
  // The terminator now hides the z bytes left behind it. FF and FE never occur in valid UTF-8, and
  // each becomes one U+FFFD.
  std::strcpy(r.name, "ok\xFF\xFE");
  EXPECT_EQ(FP_RecordName(r), L"ok\uFFFD\uFFFD");
}

TEST_F(FakeDeviceTest, ToggleBindFlipsOnlyTheCryptoBinding) {
  // Bit 0 is the binding: 5 becomes 4, and 4 becomes 5.
  const std::pair<ULONG, ULONG> cases[] = {{1, 0}, {5, 4}, {4, 5}, {0, 1}, {9, 0}, {8, 9}, {3, 2}};
  for (auto [before, after] : cases) {
    EXPECT_EQ(dev.FP_ToggleBind(6, before), SAR_OK);
    // This test never connects, so the call goes out with a null handle instead of being refused.
    EXPECT_EQ(script().calls.back(), "V_FP_SetAttr null 6 " + std::to_string(after));
  }
  script().setAttrRc = SAR_INVALIDHANDLEERR;
  EXPECT_EQ(dev.FP_ToggleBind(6, 1), SAR_INVALIDHANDLEERR);
}

TEST_F(FakeDeviceTest, VendorCallsUseTheSessionsHandles) {
  ConnectFresh();
  std::array<FP_RECORD, FP_MAX_RECORDS> records{};
  FP_INFO info{};
  // The caller owns the record array and must attach it before the call, which fills it through
  // this pointer.
  info.pRecords = records.data();
  script().records = {Record(3, "left", 5)};
  EXPECT_EQ(dev.FP_GetInfo(info), SAR_OK);
  EXPECT_EQ(info.uCount, 1u);
  EXPECT_EQ(info.uEnrollCount, 4u);
  EXPECT_EQ(records[0].uAttr, 5u);

  FP_RECORD pending = Record(2, "right");
  EXPECT_EQ(dev.FP_Register(pending), SAR_OK);
  EXPECT_EQ(dev.FP_StopRegister(2), SAR_OK);
  ULONG value = 0;
  script().matchRc = FP_ERR_NO_MATCH;
  EXPECT_EQ(dev.FP_Match(value), FP_ERR_NO_MATCH);
  // Reading the list uses the device handle, while registering, stopping and matching use the
  // application handle. The 1 after the name is the record's attribute.
  EXPECT_EQ(script().calls,
            (std::vector<std::string>{"V_FP_GetInfo dev", "V_FP_Register app 2 right 1",
                                      "V_FP_StopRegister app 2", "V_FP_Match app"}));
}

TEST_F(FakeDeviceTest, StatusOneMeansAFingerOnTheSensor) {
  const std::pair<ULONG, ULONG> cases[] = {{1, FPDEV_FINGER_ON_SENSOR}, {0, SAR_OK}, {2, SAR_OK}};
  for (auto [status, expected] : cases) {
    script().statusOut = status;
    EXPECT_EQ(dev.FP_GetStatus(), expected);
    EXPECT_EQ(script().calls.back(), "V_FP_GetStatus null 0") << "the status starts at 0";
  }
  script().getStatusRc = SAR_TIMEOUTERR;
  // The script offers a finger as well, yet the failure code is what comes back.
  script().statusOut = 1;
  EXPECT_EQ(dev.FP_GetStatus(), SAR_TIMEOUTERR);
}

TEST(SessionWithoutVendorEntries, MissingEntriesAreNeverCalled) {
  FakeLibrary fake("libSKFNoVendor.so");
  // The explicit length keeps the zeros; without it the string would stop at the first one.
  fake.script().enumNames = std::string("k\0\0", 3);
  CFPDev dev(platform::GetProgramFolder() + "SKFNoVendor.dll");
  ASSERT_EQ(dev.Connect(), SAR_OK);

  std::array<FP_RECORD, FP_MAX_RECORDS> records{};
  // Recognisable values show whether the header is touched. Unlike the other vendor operations
  // here, FP_GetInfo returns SAR_OK without its entry, so success alone does not mean that the
  // header was filled.
  FP_INFO info{7, 8, 9, records.data(), 11};
  EXPECT_EQ(dev.FP_GetInfo(info), SAR_OK);
  EXPECT_EQ(info.uReserved, 7u);
  EXPECT_EQ(info.uCount, 11u) << "the header is left as it was";
  EXPECT_EQ(dev.FP_GetFreeId(), -1);

  FP_RECORD record{};
  ULONG value = 0;
  std::wstring words = L"unchanged";
  ECCPUBLICKEYBLOB blob{};
  EXPECT_EQ(dev.FP_ToggleBind(0, 1), SAR_NOTSUPPORTYETERR);
  EXPECT_EQ(dev.FP_Register(record), SAR_NOTSUPPORTYETERR);
  EXPECT_EQ(dev.FP_StopRegister(0), SAR_NOTSUPPORTYETERR);
  EXPECT_EQ(dev.FP_GetStatus(), SAR_NOTSUPPORTYETERR);
  EXPECT_EQ(dev.FP_Match(value), SAR_NOTSUPPORTYETERR);
  EXPECT_EQ(dev.Mnemonic_GenECCKeyPair(words, blob), SAR_NOTSUPPORTYETERR);
  EXPECT_EQ(words, L"unchanged");
  EXPECT_EQ(dev.Mnemonic_RecoverECCKeyPair(L"a b c", blob), SAR_NOTSUPPORTYETERR);
}
