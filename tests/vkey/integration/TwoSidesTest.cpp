// The daemon's two sockets: programs use the token side, which neither moves fingers
// or the plug, nor makes or resets keys, nor shows the finger resting on the sensor;
// those are the control side's, and the control side serves nothing else.
#include "DaemonFixture.h"
#include "vkey/core/KeyCodes.h"

namespace vkey::test {
namespace {

using proto::Op;

struct OpCase {
  Op op;
  std::function<void(proto::Writer&, const std::string& serial)> fill;
};

TEST_F(KeyFixture, TheTokenSocketRefusesEveryControlOpAndTheKeyStaysAsItWas) {
  const std::string serial = firstSerial();
  const std::vector<OpCase> controlOps = {
      {Op::CreateKey,
       [](proto::Writer& w, const std::string&) {
         w.u16(0);
         w.u32(0);
         w.u32(0);
       }},
      {Op::Unplug, [](proto::Writer& w, const std::string& s) { w.str(s); }},
      {Op::Plug, [](proto::Writer& w, const std::string& s) { w.str(s); }},
      {Op::Reset, [](proto::Writer& w, const std::string& s) { w.str(s); }},
      {Op::Touch,
       [](proto::Writer& w, const std::string& s) {
         w.str(s);
         w.str("thumb");
         w.boolean(false);
       }},
      {Op::Lift, [](proto::Writer& w, const std::string& s) { w.str(s); }},
  };
  // A changed PIN shows whether a reset got through.
  uint32_t remaining = 0;
  ASSERT_EQ(client.changePin(serial, kFactoryPin, "Abc123", remaining), SAR_OK);
  for (const OpCase& c : controlOps) {
    SCOPED_TRACE(static_cast<int>(c.op));
    proto::Writer w;
    c.fill(w, serial);
    const client::Reply reply = client.call(client::Channel::Token, c.op, w.data());
    ASSERT_TRUE(reply.delivered);
    EXPECT_EQ(reply.code, proto::kNotOnThisSocket);
  }
  std::vector<proto::KeyStatus> keys;
  ASSERT_EQ(client.controlStatus(keys), SAR_OK);
  ASSERT_EQ(keys.size(), 1u) << "a key was made";
  EXPECT_TRUE(keys[0].key.plugged);
  EXPECT_FALSE(keys[0].pinDefault) << "the key was reset";
  EXPECT_TRUE(keys[0].fingerOnSensor.empty()) << "a finger was placed";

  // The control side holds nothing for a caller: no PIN, no token object.
  proto::Writer pin;
  pin.str(serial);
  pin.str("Abc123");
  EXPECT_EQ(client.call(client::Channel::Control, Op::VerifyAdminPin, pin.data()).code,
            proto::kNotOnThisSocket);
  EXPECT_EQ(client.call(client::Channel::Control, Op::TokenLogin, pin.data()).code,
            proto::kNotOnThisSocket);
}

TEST_F(KeyFixture, OnlyTheControlSideShowsTheFingerRestingOnTheSensor) {
  const std::string serial = firstSerial();
  ASSERT_EQ(client.touch(serial, "thumb", false), SAR_OK);
  std::vector<proto::KeyStatus> token, control;
  ASSERT_EQ(client.status(token), SAR_OK);
  ASSERT_EQ(client.controlStatus(control), SAR_OK);
  ASSERT_EQ(token.size(), 1u);
  ASSERT_EQ(control.size(), 1u);
  EXPECT_EQ(token[0].fingerOnSensor, "");
  EXPECT_EQ(control[0].fingerOnSensor, "thumb");

  // What vkey shows says which daemon and which side it read.
  const CommandResult shown = runVkey({"--json", "status"});
  ASSERT_EQ(shown.exitCode, 0) << shown.out;
  EXPECT_NE(shown.out.find(R"("fingerOnSensor":"thumb")"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find(R"("daemon":{"machine":false,"socket":")" + socketPath() +
                           R"(","control":true})"),
            std::string::npos)
      << shown.out;
}

}  // namespace
}  // namespace vkey::test
