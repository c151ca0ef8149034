// The sensor as a biometric-framework unit, through the client: enrolment, templates,
// cancel and the vendor control frames.
#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "DaemonFixture.h"
#include "vkey/core/KeyCodes.h"

namespace vkey::test {
namespace {

constexpr const char* kIdentity = "S-1-22-1-1000";

std::vector<uint8_t> controlFrame(uint8_t command, uint8_t parameter) {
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

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

class SensorUnitTest : public KeyFixture {
 protected:
  // A framework enrolment of `finger` as sub-factor `subFactor`, four good captures.
  void enrolTemplate(const std::string& finger, uint8_t subFactor) {
    ASSERT_EQ(client.enrollBegin(serial, kIdentity, subFactor), kWinBioOk);
    for (int i = 0; i < 4; ++i) {
      ASSERT_EQ(client.touch(serial, finger, false), SAR_OK);
      uint32_t reject = 0;
      EXPECT_EQ(client.enrollCapture(serial, reject), i < 3 ? kWinBioMoreData : kWinBioOk);
      ASSERT_EQ(client.lift(serial), SAR_OK);
    }
    ASSERT_EQ(client.enrollCommit(serial), kWinBioOk);
  }

  std::vector<uint8_t> control(uint8_t command, uint8_t parameter) {
    std::vector<uint8_t> response;
    EXPECT_EQ(client.controlUnit(serial, controlFrame(command, parameter), response), kWinBioOk);
    EXPECT_EQ(response.size(), 512u);
    response.resize(512);
    return response;
  }

  void SetUp() override {
    KeyFixture::SetUp();
    serial = firstSerial();
    // The key changes its records only for a process in the user state.
    owner.emplace(client, serial);
  }

  std::string serial;
  std::optional<UserLogin> owner;
};

TEST_F(SensorUnitTest, PluggedKeysAreUnitsWithTheirDeviceInstanceId) {
  std::vector<proto::UnitInfo> units;
  ASSERT_EQ(client.listUnits(units), SAR_OK);
  ASSERT_EQ(units.size(), 1u);
  EXPECT_EQ(units[0].deviceInstanceId, "USB\\VID_2FD0&PID_0001\\" + serial);
  EXPECT_NE(units[0].unitId, 0u);
  ASSERT_EQ(client.unplug(serial), SAR_OK);
  ASSERT_EQ(client.listUnits(units), SAR_OK);
  EXPECT_TRUE(units.empty());
}

TEST_F(SensorUnitTest, EnrolmentWithABadCaptureCommitsAWbfRecord) {
  ASSERT_EQ(client.enrollBegin(serial, kIdentity, 3), kWinBioOk);
  uint32_t reject = 0;
  EXPECT_EQ(client.enrollCapture(serial, reject), kWinBioNoSampleYet);
  for (int good = 0; good < 4;) {
    const bool bad = good == 2 && reject == 0;
    ASSERT_EQ(client.touch(serial, "ring", bad), SAR_OK);
    const uint32_t code = client.enrollCapture(serial, reject);
    ASSERT_EQ(client.lift(serial), SAR_OK);
    if (bad) {
      EXPECT_EQ(code, kWinBioBadCapture);
      EXPECT_EQ(reject, kRejectPoorQuality);
      continue;
    }
    ++good;
    EXPECT_EQ(code, good < 4 ? kWinBioMoreData : kWinBioOk);
  }
  ASSERT_EQ(client.enrollCommit(serial), kWinBioOk);

  proto::FpInfo info;
  ASSERT_EQ(client.fpGetInfo(serial, info), SAR_OK);
  ASSERT_EQ(info.records.size(), 1u);
  EXPECT_EQ(info.records[0].id, 2u);  // sub-factor - 1
  EXPECT_EQ(info.records[0].attr & FP_ATTR_WBF, FP_ATTR_WBF);

  std::vector<uint8_t> subFactors;
  ASSERT_EQ(client.enumEnrollments(serial, kIdentity, subFactors), kWinBioOk);
  EXPECT_EQ(subFactors, std::vector<uint8_t>{3});
  ASSERT_EQ(client.enumEnrollments(serial, "S-1-22-1-4242", subFactors), kWinBioOk);
  EXPECT_TRUE(subFactors.empty());
  // A used identifier cannot be enrolled again.
  EXPECT_NE(client.enrollBegin(serial, kIdentity, 3), kWinBioOk);
}

TEST_F(SensorUnitTest, CancelFromAnotherThreadEndsAWaitingCapture) {
  ASSERT_EQ(client.enrollBegin(serial, kIdentity, 1), kWinBioOk);
  auto capture = std::async(std::launch::async, [&] {
    uint32_t reject = 0;
    return client.enrollCapture(serial, reject);
  });
  ASSERT_TRUE(waitForKey(client, serial, [&](const proto::KeyStatus& k) {
    return k.sensorWaiters > 0 ||
           capture.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }));
  EXPECT_EQ(client.cancel(serial), kWinBioOk);
  uint32_t result = capture.get();
  // Its wait ran out before the cancel came (a loaded machine): the cancel still holds.
  if (result == kWinBioNoSampleYet) {
    uint32_t reject = 0;
    result = client.enrollCapture(serial, reject);
  }
  EXPECT_EQ(result, kWinBioCanceled);
  EXPECT_EQ(client.enrollDiscard(serial), kWinBioOk);
  proto::FpInfo info;
  ASSERT_EQ(client.fpGetInfo(serial, info), SAR_OK);
  EXPECT_TRUE(info.records.empty());
}

TEST_F(SensorUnitTest, DeleteTemplatesRemovesOnlyThatIdentitysRecords) {
  enrolTemplate("ring", 1);
  ASSERT_EQ(client.enrollBegin(serial, "S-1-22-1-4242", 2), kWinBioOk);
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(client.touch(serial, "pinky", false), SAR_OK);
    uint32_t reject = 0;
    client.enrollCapture(serial, reject);
    ASSERT_EQ(client.lift(serial), SAR_OK);
  }
  ASSERT_EQ(client.enrollCommit(serial), kWinBioOk);
  ASSERT_EQ(client.deleteTemplate(serial, kIdentity, 0xFF), kWinBioOk);
  proto::FpInfo info;
  ASSERT_EQ(client.fpGetInfo(serial, info), SAR_OK);
  ASSERT_EQ(info.records.size(), 1u);
  EXPECT_EQ(info.records[0].id, 1u);
}

TEST_F(SensorUnitTest, ControlFramesReadListDeleteAndClear) {
  const auto info = control(0x73, 0x01);
  ASSERT_EQ(le32(info, 8), 0x9000u);
  EXPECT_EQ(le16(info, 16), 4u);   // touches per enrolment
  EXPECT_EQ(le16(info, 18), 10u);  // records the key holds
  EXPECT_EQ(le16(info, 20), 4u);   // captures per framework enrolment

  auto ids = control(0x74, 0x01);
  ASSERT_EQ(le32(ids, 8), 0x9000u);
  EXPECT_EQ(ids[4] & 0x0F, 0);

  // Record 1 for encryption, record 3 a system-login template.
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(client.touch(serial, "index", false), SAR_OK);
    ASSERT_EQ(client.fpRegister(serial, 1, "index", FP_ATTR_CRYPTO, owner->id()), SAR_OK);
    ASSERT_EQ(client.lift(serial), SAR_OK);
  }
  enrolTemplate("ring", 4);
  ids = control(0x74, 0x01);
  ASSERT_EQ(le32(ids, 8), 0x9000u);
  ASSERT_EQ(ids[4] & 0x0F, 2);
  EXPECT_EQ(ids[16], 1);
  EXPECT_EQ(ids[16 + 33], 3);

  // Clearing removes only the system-login records.
  EXPECT_EQ(le32(control(0x76, 0x00), 8), 0x9000u);
  proto::FpInfo fp;
  ASSERT_EQ(client.fpGetInfo(serial, fp), SAR_OK);
  ASSERT_EQ(fp.records.size(), 1u);
  EXPECT_EQ(fp.records[0].id, 1u);

  EXPECT_EQ(le32(control(0x72, 0x01), 8), 0x9000u);
  ASSERT_EQ(client.fpGetInfo(serial, fp), SAR_OK);
  EXPECT_TRUE(fp.records.empty());
}

TEST_F(SensorUnitTest, MalformedControlFramesGetAnErrorStatus) {
  std::vector<uint8_t> badHeader = controlFrame(0x73, 0x01);
  badHeader[0] = 0x54;
  std::vector<uint8_t> unknownCommand = controlFrame(0x7F, 0x01);
  std::vector<uint8_t> badId = controlFrame(0x72, 10);
  for (const auto& frame : {badHeader, unknownCommand, badId}) {
    std::vector<uint8_t> response;
    ASSERT_EQ(client.controlUnit(serial, frame, response), kWinBioOk);
    ASSERT_EQ(response.size(), 512u);
    EXPECT_NE(le32(response, 8), 0x9000u);
  }
  // A frame of the wrong size is refused by the daemon itself.
  std::vector<uint8_t> response;
  EXPECT_NE(client.controlUnit(serial, std::vector<uint8_t>(100, 0), response), kWinBioOk);
}

}  // namespace
}  // namespace vkey::test
