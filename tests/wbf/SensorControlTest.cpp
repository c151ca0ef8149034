// Finding the key's sensor and its vendor commands, against a real key daemon.
#include "MorvaneToolForWBF/wbf/SensorControl.h"

#include <vector>

#include "MorvaneToolForWBF/wbf/SensorControlTestHook.h"
#include "WinBioFixture.h"

namespace {

using winbio::test::WinBioFixture;

// Checks how a key's sensor is recognised and how vendor frames are built, sent and read back. The
// fixture tests plug in keys, store templates on them and compare what the sensor functions report
// with what the key holds. A hook lets a test record or alter a command frame on its way to the
// key. The plain tests pass instance ids and hand-made answer frames straight to the matching and
// parsing functions, with no key involved.
class SensorControl : public WinBioFixture {
 protected:
  // The hook outlives the test that set it, and one test's hook refers to a local variable, so it
  // is removed here whether the test passed or not.
  void TearDown() override {
    SetSensorCommandHookForTest({});
    WinBioFixture::TearDown();
  }
  // A key that is the only plugged one, one capture per login template.
  std::string soleKey() {
    unplugAll();
    return newKey(0x2FD0, 1);
  }
  // The ids are the key's zero-based record ids, while storeTemplate takes a sub-factor one
  // higher: id 4 is stored as sub-factor 5 with the finger "finger4".
  void storeIds(const std::string& serial, const std::vector<int>& ids) {
    for (int id : ids) {
      storeTemplate(serial, ownIdentity(), static_cast<std::uint8_t>(id + 1),
                    "finger" + std::to_string(id));
    }
  }
};

// Only the start of the id counts: a bare vendor part matches without a product, but one missing
// digit or another bus prefix does not. Null and empty ids are valid input and simply do not
// match.
TEST(SensorInstanceId, VendorPrefixInEitherLetterCase) {
  const struct {
    const wchar_t* id;
    bool matches;
  } cases[] = {
      {L"USB\\VID_2FD0&PID_0001\\K1", true},
      {L"usb\\vid_2fd0&pid_0001\\k1", true},
      {L"Usb\\Vid_2fD0", true},
      {L"USB\\VID_2FD1&PID_0001\\K1", false},
      {L"USB\\VID_2FD", false},
      {L"HID\\VID_2FD0&PID_0001", false},
      {L"", false},
      {nullptr, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsKeySensorInstanceId(c.id), c.matches) << (c.id ? "" : "null");
  }
}

TEST_F(SensorControl, NoKeyPluggedGivesTheFailureValues) {
  unplugAll();
  EXPECT_EQ(FindKeySensorUnit(), 0u);
  // The outputs are preset to values other than the expected ones, so the checks show that the
  // call wrote them.
  int id = 7;
  GetFreeIdByCmd(id);
  EXPECT_EQ(id, -1);
  unsigned a = 9, b = 9, c = 9;
  GetSensorEnrollInfo(a, b, c);
  EXPECT_EQ(a + b + c, 0u);
  EXPECT_NE(DeleteSensorFingerprint(1), S_OK);
}

TEST_F(SensorControl, OtherVendorIgnoredFirstMatchingKeyWins) {
  unplugAll();
  const std::string other = newKey(0x2FD1, 4);
  EXPECT_EQ(FindKeySensorUnit(), 0u);
  const std::string a = newKey(0x2FD0, 4);
  const std::string b = newKey(0x2FD0, 4);
  // The framework's order decides between two matching keys.
  std::string first;
  for (const std::string& serial : listedSerials()) {
    if (first.empty() && serial != other) first = serial;
  }
  const WINBIO_UNIT_ID found = FindKeySensorUnit();
  EXPECT_EQ(found, unitOf(first));
  EXPECT_NE(found, unitOf(first == a ? b : a));
  EXPECT_NE(found, unitOf(other));
}

TEST_F(SensorControl, EnrollInfoReadsTheKeysCounts) {
  unplugAll();
  std::string serial;
  // Only 5 and 3 are chosen here; the 10 expected below is not an argument of createKey.
  ASSERT_EQ(client.createKey(0x2FD0, 5, 3, serial), 0u);
  unsigned first = 0, second = 0, samples = 0;
  GetSensorEnrollInfo(first, second, samples);
  EXPECT_EQ(first, 5u);
  EXPECT_EQ(second, 10u);
  EXPECT_EQ(samples, 3u);
}

TEST_F(SensorControl, FreeIdIsTheSmallestUnusedIdentifier) {
  const std::string serial = soleKey();
  int id = -2;
  GetFreeIdByCmd(id);
  EXPECT_EQ(id, 0);

  // With 0, 1 and 3 taken the answer is the gap at 2, not 4. The second batch then fills 2 and 4
  // to 9, so all ten ids are in use and the result is -1.
  storeIds(serial, {0, 1, 3});
  GetFreeIdByCmd(id);
  EXPECT_EQ(id, 2);

  storeIds(serial, {2, 4, 5, 6, 7, 8, 9});
  GetFreeIdByCmd(id);
  EXPECT_EQ(id, -1);
}

TEST_F(SensorControl, StatusOtherThan9000IsAFailure) {
  std::string serial;
  unplugAll();
  ASSERT_EQ(client.createKey(0x2FD0, 5, 3, serial), 0u);
  // A parameter the key refuses: it answers with an error status and data bytes unset.
  SetSensorCommandHookForTest([](SensorFrame& frame) { frame[10] = 0x07; });
  unsigned first = 9, second = 9, samples = 9;
  GetSensorEnrollInfo(first, second, samples);
  EXPECT_EQ(first + second + samples, 0u);
  int id = 5;
  GetFreeIdByCmd(id);
  EXPECT_EQ(id, -1);

  SensorFrame response{};
  // Sending succeeds even though the key refuses the command. The return value covers the transfer
  // alone, so a caller has to check the status in the answer as well.
  ASSERT_EQ(SendSensorCommand(BuildSensorCommand(SENSOR_CMD_LIST_IDS, 0x01), response), S_OK);
  EXPECT_FALSE(SensorResponseOk(response));
}

TEST_F(SensorControl, DeleteSendsTheIdentifierAtOffsetTenAndRemovesTheRecord) {
  const std::string serial = soleKey();
  storeIds(serial, {4, 5});
  SensorFrame sent{};
  SetSensorCommandHookForTest([&](SensorFrame& frame) { sent = frame; });
  EXPECT_EQ(DeleteSensorFingerprint(5), S_OK);

  SensorFrame expected{};
  const std::uint8_t head[] = {0x53, 0x01, 0x10, 0x33, 0,    0,    0,    0,
                               0x00, 0x72, 0x05, 0x02, 0x01, 0x00, 0x01, 0x00};
  // The rest of the expected frame stays zero, so comparing whole frames also catches stray bytes
  // after the header.
  std::copy(std::begin(head), std::end(head), expected.begin());
  EXPECT_EQ(sent, expected);
  const auto left = records(serial);
  EXPECT_EQ(findRecord(left, 5), nullptr);
  EXPECT_NE(findRecord(left, 4), nullptr);
}

TEST_F(SensorControl, ClearRemovesTheLoginFingerprints) {
  const std::string serial = soleKey();
  storeIds(serial, {0, 2});
  // A template of another user must go as well: clearing is not limited to the caller's own
  // records.
  storeTemplate(serial, "S-1-22-1-4242", 9, "other");
  ClearSensorFingerprints();
  EXPECT_TRUE(records(serial).empty());
}

TEST(SensorFrameReader, FreeIdFromListResponse) {
  // Builds an answer with the count in byte 4, the status 0x9000 in bytes 8 and 9, low byte first,
  // and the ids 33 bytes apart from offset 16. The third id, for example, sits at 16 + 33 * 2 =
  // 82.
  const auto listing = [](std::uint8_t countByte, std::vector<std::uint8_t> ids) {
    SensorFrame f = BuildSensorCommand(SENSOR_CMD_LIST_IDS, 1);
    f[4] = countByte;
    f[8] = 0x00;
    f[9] = 0x90;
    for (std::size_t i = 0; i < ids.size(); ++i) f[16 + 33 * i] = ids[i];
    return f;
  };
  EXPECT_EQ(FreeIdFromListResponse(listing(3, {0, 1, 3})), 2);
  EXPECT_EQ(FreeIdFromListResponse(listing(0, {0, 1})), 0);        // entries past n are not read
  EXPECT_EQ(FreeIdFromListResponse(listing(0xF3, {0, 1, 3})), 2);  // only the low 4 bits
  EXPECT_EQ(FreeIdFromListResponse(listing(9, {0, 1, 2, 3, 4, 5, 6, 7, 8})), 9);
  // The 200 takes up an entry but none of the ids 0 to 9, so 8 is still free.
  EXPECT_EQ(FreeIdFromListResponse(listing(9, {0, 1, 2, 3, 4, 5, 6, 7, 200})), 8);
  // No ids are filled in, so the count alone has to give -1.
  EXPECT_EQ(FreeIdFromListResponse(listing(10, {})), -1);
  EXPECT_EQ(FreeIdFromListResponse(listing(15, {})), -1);

  SensorFrame ok{};
  ok[9] = 0x90;
  EXPECT_TRUE(SensorResponseOk(ok));
  // Bytes 8 to 11 must read 00 90 00 00; one flipped bit in any of these three is enough to make
  // the answer a failure.
  for (std::size_t byte : {8u, 10u, 11u}) {
    SensorFrame bad = ok;
    bad[byte] ^= 0x01;
    EXPECT_FALSE(SensorResponseOk(bad)) << byte;
  }
}

}  // namespace
