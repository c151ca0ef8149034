// Frame and field parsing of the key protocol, and the daemon's dispatcher fed with
// damaged requests.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "vkey/daemon/Dispatcher.h"
#include "vkey/protocol/Frame.h"
#include "vkey/protocol/Messages.h"
#include "vkey/protocol/TokenOps.h"
#include "vkey/protocol/Wire.h"

namespace vkey::test {
namespace {

using namespace proto;

std::vector<uint8_t> plain(const WipedBytes& bytes) {
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST(ProtocolFrame, ParseChecksEveryHeaderField) {
  const std::vector<uint8_t> payload = {1, 2, 3};
  const std::vector<uint8_t> good = plain(encodeFrame(Op::Touch, payload));
  Frame frame;
  ASSERT_EQ(parseFrame(good, frame), FrameError::None);
  EXPECT_EQ(frame.op, Op::Touch);
  EXPECT_EQ(plain(frame.payload), payload);

  auto with = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b = good;
    b[at] = value;
    return b;
  };
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  const std::pair<std::vector<uint8_t>, FrameError> cases[] = {
      {with(3, 0x00), FrameError::BadMagic},
      {with(4, 2), FrameError::BadVersion},
      {with(6, 0), FrameError::BadOp},
      {with(6, 99), FrameError::BadOp},
      {with(10, 0x10), FrameError::TooLong},  // 1 MiB + 3
      {std::vector<uint8_t>(good.begin(), good.end() - 1), FrameError::Truncated},
      {std::vector<uint8_t>(good.begin(), good.begin() + 11), FrameError::Truncated},
      {trailing, FrameError::Trailing},
  };
  for (const auto& [bytes, expected] : cases) {
    EXPECT_EQ(parseFrame(bytes, frame), expected) << static_cast<int>(expected);
  }
}

TEST(ProtocolFields, ReaderRefusesOutOfBoundFields) {
  Writer w;
  w.str("abcdef");
  {
    Reader r(w.data());
    EXPECT_EQ(r.str(6), "abcdef");
    EXPECT_TRUE(r.finish());
  }
  {
    Reader r(w.data());
    r.str(5);
    EXPECT_FALSE(r.ok());
  }
  Writer nul;
  nul.str(std::string("ab\0cd", 5));
  Reader withNul(nul.data());
  withNul.str(16);
  EXPECT_FALSE(withNul.ok());

  Writer claimsMore;
  claimsMore.u16(40);  // a string of 40 bytes with 2 behind it
  claimsMore.u16(0);
  Reader shortRead(claimsMore.data());
  shortRead.str(64);
  EXPECT_FALSE(shortRead.ok());

  Writer many;
  many.u32(1000);
  Reader list(many.data());
  EXPECT_TRUE(decodeList<KeyInfo>(list, kMaxKeys).empty());
  EXPECT_FALSE(list.ok());
}

TEST(ProtocolFields, KeyStatusSurvivesARoundTrip) {
  proto::KeyStatus s;
  s.key = {"VK01", 0x2FD0, 1, true, "\\\\?\\USB#x", "USB\\VID_2FD0&PID_0001\\VK01"};
  s.pinDefault = false;
  s.pinMaxRetries = 10;
  s.pinRemaining = 3;
  s.hasKeyPair = true;
  s.publicKeyFingerprint = "0a1b2c3d";
  s.captureCount = 5;
  s.fingerOnSensor = "thumb";
  s.fp = {4, 10, {{1, "one", 5, "S-1-22-1-0", 2}}};
  s.registering = {true, 3, 1};
  s.capturing = {true, 1, 2};
  s.sensorWaiters = 1;
  Writer w;
  encode(w, s);
  Reader r(w.data());
  proto::KeyStatus back;
  decode(r, back);
  ASSERT_TRUE(r.finish());
  EXPECT_EQ(back.key.deviceInstanceId, s.key.deviceInstanceId);
  EXPECT_EQ(back.pinRemaining, 3u);
  EXPECT_EQ(back.fingerOnSensor, "thumb");
  ASSERT_EQ(back.fp.records.size(), 1u);
  EXPECT_EQ(back.fp.records[0].owner, "S-1-22-1-0");
  EXPECT_EQ(back.fp.records[0].subFactor, 2);
  EXPECT_TRUE(back.registering.running);
  EXPECT_EQ(back.registering.id, 3u);
  EXPECT_EQ(back.capturing.accepted, 2u);
  EXPECT_EQ(back.sensorWaiters, 1u);
}

// The frame bound is sized from kMaxKeyStatusBytes: it must be the real largest size.
TEST(ProtocolFields, LargestKeyStatusHasTheSizeTheFrameBoundAssumes) {
  proto::KeyStatus s;
  s.key = {std::string(kMaxSerial, 'S'),    1, 2, true, std::string(kMaxDeviceName, 'i'),
           std::string(kMaxDeviceName, 'd')};
  s.publicKeyFingerprint = std::string(kMaxFingerprintText, 'f');
  s.fingerOnSensor = std::string(kMaxFinger, 'g');
  s.fp.records.assign(
      kMaxRecords, {1, std::string(kMaxRecordName - 1, 'n'), 5, std::string(kMaxIdentity, 'o'), 2});
  Writer w;
  encode(w, s);
  EXPECT_EQ(w.data().size(), kMaxKeyStatusBytes);
  Reader r(w.data());
  proto::KeyStatus back;
  decode(r, back);
  EXPECT_TRUE(r.finish());
}

// Damaged requests must be answered or refused, never crash the daemon or be half
// applied with garbage. Only ops that answer at once are fed (no sensor waits).
TEST(ProtocolFields, DispatcherSurvivesMutatedRequests) {
  char tmpl[] = "/tmp/vkey-dispatch-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::filesystem::path dir = tmpl;
  daemon::EventHub events;
  daemon::KeyHost host(dir, "740352", events);
  std::vector<std::string> problems;
  ASSERT_TRUE(host.load(problems));
  daemon::Dispatcher dispatcher(host);
  const std::string serial = host.all().front()->Serial();

  std::vector<std::pair<Op, std::vector<uint8_t>>> seeds;
  auto seed = [&](Op op, auto fill) {
    Writer w;
    fill(w);
    seeds.emplace_back(op, plain(w.data()));
  };
  seed(Op::ListKeys, [](Writer&) {});
  seed(Op::ResolveKey, [&](Writer& w) { w.str(serial); });
  seed(Op::GetPinInfo, [&](Writer& w) { w.str(serial); });
  seed(Op::FpGetInfo, [&](Writer& w) { w.str(serial); });
  seed(Op::FpSetAttr, [&](Writer& w) {
    w.str(serial);
    w.u32(1);
    w.u32(1);
    proto::writeId(w, 1);
  });
  seed(Op::ExportPublicKey, [&](Writer& w) { w.str(serial); });
  seed(Op::Touch, [&](Writer& w) {
    w.str(serial);
    w.str("thumb");
    w.boolean(false);
  });
  seed(Op::Lift, [&](Writer& w) { w.str(serial); });
  seed(Op::EnumEnrollments, [&](Writer& w) {
    w.str(serial);
    w.str("S-1");
  });
  seed(Op::Status, [](Writer&) {});

  std::mt19937 rng(1234);
  int refused = 0;
  for (int i = 0; i < 3000; ++i) {
    auto [op, bytes] = seeds[rng() % seeds.size()];
    switch (rng() % 3) {
      case 0:
        if (!bytes.empty()) bytes[rng() % bytes.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
        break;
      case 1:
        bytes.resize(rng() % (bytes.size() + 1));
        break;
      default:
        bytes.push_back(static_cast<uint8_t>(rng()));
    }
    const auto answer = dispatcher.handle(op, bytes);
    if (!answer) {
      ++refused;
    } else {
      ASSERT_GE(answer->size(), 4u);
    }
  }
  EXPECT_GT(refused, 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vkey::test
