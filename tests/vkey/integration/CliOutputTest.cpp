// What `vkey --json` prints: the exact text scripts have always read, and valid JSON
// for any bytes a key may hold in its names.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/SkfAbi/SkfApi.h"
#include "vkey/cli/Output.h"

namespace vkey::test {
namespace {

std::vector<proto::KeyStatus> TwoKeys() {
  std::vector<proto::KeyStatus> keys(2);
  proto::KeyStatus& a = keys[0];
  a.key.serial = "VK-0001";
  a.key.vendorId = 0x2FD0;
  a.key.productId = 0x1A;
  a.key.plugged = true;
  a.key.interfaceName = "\\\\?\\usb#vid_2fd0&pid_001a#VK-0001#{a4304971}";
  a.key.deviceInstanceId = "USB\\VID_2FD0&PID_001A\\VK-0001";
  a.pinDefault = false;
  a.pinMaxRetries = 6;
  a.pinRemaining = 4;
  a.adminPinDefault = false;
  a.adminPinMaxRetries = 10;
  a.adminPinRemaining = 7;
  a.hasKeyPair = true;
  a.publicKeyFingerprint = "3f9a0c2d";
  a.captureCount = 4;
  a.fingerOnSensor = "thumb";
  a.fp.enrollCount = 4;
  a.fp.maxCount = 10;
  a.fp.records = {{1, "拇指 \"left\"", 1, "", 0},
                  {2, "back\\slash\ttab\nline", 2, "S-1-22-1-1000", 3}};
  a.registering = {true, 3, 2};
  a.sensorWaiters = 1;
  keys[1].key.serial = "VK-0002";
  return keys;
}

TEST(CliOutput, StatusJsonKeepsItsExactText) {
  EXPECT_EQ(cli::statusJson({}), "{\"keys\":[]}\n");
  EXPECT_EQ(
      cli::statusJson(TwoKeys()),
      R"({"keys":[{"serial":"VK-0001","vendorId":"2FD0","productId":"001A","plugged":true,)"
      R"("deviceInterfaceName":"\\\\?\\usb#vid_2fd0&pid_001a#VK-0001#{a4304971}",)"
      R"("deviceInstanceId":"USB\\VID_2FD0&PID_001A\\VK-0001","pinDefault":false,)"
      R"("pinRetriesLeft":4,"pinMaxRetries":6,"adminPinDefault":false,"adminPinRetriesLeft":7,)"
      R"("adminPinMaxRetries":10,"hasKeyPair":true,"publicKeyFingerprint":"3f9a0c2d",)"
      R"("enrollCount":4,"maxCount":10,"captureCount":4,"fingerOnSensor":"thumb",)"
      R"("registering":{"running":true,"id":3,"accepted":2},)"
      R"("capturing":{"running":false,"id":0,"accepted":0},"sensorWaiters":1,)"
      R"("records":[{"id":1,"name":"拇指 \"left\"","attr":1,"owner":"","subFactor":0},)"
      R"({"id":2,"name":"back\\slash\ttab\nline","attr":2,"owner":"S-1-22-1-1000","subFactor":3}]},)"
      R"({"serial":"VK-0002","vendorId":"0000","productId":"0000","plugged":false,)"
      R"("deviceInterfaceName":"","deviceInstanceId":"","pinDefault":true,"pinRetriesLeft":0,)"
      R"("pinMaxRetries":0,"adminPinDefault":true,"adminPinRetriesLeft":0,"adminPinMaxRetries":0,)"
      R"("hasKeyPair":false,"publicKeyFingerprint":"","enrollCount":0,)"
      R"("maxCount":0,"captureCount":0,"fingerOnSensor":"",)"
      R"("registering":{"running":false,"id":0,"accepted":0},)"
      R"("capturing":{"running":false,"id":0,"accepted":0},"sensorWaiters":0,"records":[]}]})"
      "\n");
}

TEST(CliOutput, OneLineAnswers) {
  EXPECT_EQ(cli::okJson(), "{\"ok\":true}\n");
  EXPECT_EQ(cli::okJson("VK-7"), "{\"ok\":true,\"serial\":\"VK-7\"}\n");
  EXPECT_EQ(cli::failureJson(0x0A000023, "no key \"x\""),
            "{\"ok\":false,\"code\":167772195,\"error\":\"no key \\\"x\\\"\"}\n");
}

// A record name is whatever bytes the key stores: control characters and bytes that
// are not UTF-8 still give a document a JSON reader accepts.
TEST(CliOutput, AnyNameBytesStayValidJson) {
  std::vector<proto::KeyStatus> keys = TwoKeys();
  keys[0].fp.records[0].name = std::string("a\x01\x08\x1f", 4) + "z";
  keys[0].fp.records[1].name = "\xC0\xFF bad";
  const nlohmann::json parsed = nlohmann::json::parse(cli::statusJson(keys));
  const nlohmann::json& records = parsed["keys"][0]["records"];
  EXPECT_EQ(records[0]["name"], std::string("a\x01\x08\x1f", 4) + "z");
  EXPECT_EQ(records[1]["name"], "\xEF\xBF\xBD\xEF\xBF\xBD bad");  // two U+FFFD
}

// The text for people: a name, finger or owner holding terminal controls (an escape
// sequence, a C1 control, bytes that are not UTF-8) is shown escaped; other text,
// CJK included, is shown as it is.
TEST(CliOutput, StatusTextEscapesControlCharacters) {
  std::vector<proto::KeyStatus> keys = TwoKeys();
  keys[0].fingerOnSensor = "th\x1b[2Jumb";
  keys[0].fp.records[0].name = "拇指\x1b]0;owned\x07";
  keys[0].fp.records[1].name =
      "a\xc2\x9b"
      "31m\x7f\xff\\z";
  keys[0].fp.records[1].attr = FP_ATTR_WBF;
  keys[0].fp.records[1].owner = "S-1\r";
  const std::string text = cli::statusText(keys);
  EXPECT_NE(text.find("finger \"th\\x1b[2Jumb\" resting"), std::string::npos) << text;
  EXPECT_NE(text.find("\"拇指\\x1b]0;owned\\x07\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"a\\u009b31m\\x7f\\xff\\\\z\""), std::string::npos) << text;
  EXPECT_NE(text.find("(owner S-1\\x0d,"), std::string::npos) << text;
  for (const unsigned char c : text) {
    EXPECT_TRUE(c == '\n' || (c >= 0x20 && c != 0x7F && c != 0xFF)) << int(c);
  }
}

}  // namespace
}  // namespace vkey::test
