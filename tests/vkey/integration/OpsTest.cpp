// The op numbers travel in every frame, and peers built apart from this tree rely on
// them: each op's number and sockets are pinned here, checked when this file compiles.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

#include "vkey/protocol/Ops.h"

namespace vkey::test {
namespace {

using proto::Op;
using proto::OpSides;

struct PinnedOp {
  Op op;
  uint16_t number;
  OpSides sides;
};

constexpr PinnedOp kPinnedOps[] = {
    {Op::ListKeys, 1, OpSides::Token},
    {Op::ResolveKey, 2, OpSides::Token},
    {Op::GetPinInfo, 10, OpSides::Token},
    {Op::ChangePin, 12, OpSides::Token},
    {Op::ExportPublicKey, 20, OpSides::Token},
    {Op::GenKeyPair, 21, OpSides::Token},
    {Op::RecoverKeyPair, 22, OpSides::Token},
    {Op::FpGetInfo, 30, OpSides::Token},
    {Op::FpSetAttr, 31, OpSides::Token},
    {Op::FpRegister, 32, OpSides::Token},
    {Op::FpStopRegister, 33, OpSides::Token},
    {Op::FpGetStatus, 34, OpSides::Token},
    {Op::FpMatch, 35, OpSides::Token},
    {Op::ListUnits, 40, OpSides::Token},
    {Op::EnrollBegin, 41, OpSides::Token},
    {Op::EnrollCapture, 42, OpSides::Token},
    {Op::EnrollCommit, 43, OpSides::Token},
    {Op::EnrollDiscard, 44, OpSides::Token},
    {Op::Cancel, 45, OpSides::Token},
    {Op::EnumEnrollments, 46, OpSides::Token},
    {Op::DeleteTemplate, 47, OpSides::Token},
    {Op::ControlUnit, 48, OpSides::Token},
    {Op::Status, 60, OpSides::Both},
    {Op::CreateKey, 61, OpSides::Control},
    {Op::Plug, 62, OpSides::Control},
    {Op::Unplug, 63, OpSides::Control},
    {Op::Reset, 64, OpSides::Control},
    {Op::Touch, 65, OpSides::Control},
    {Op::Lift, 66, OpSides::Control},
    {Op::Subscribe, 70, OpSides::Token},
    {Op::Event, 71, OpSides::Token},
    {Op::TokenLogin, 100, OpSides::Token},
    {Op::TokenMatchLogin, 101, OpSides::Token},
    {Op::TokenRelease, 102, OpSides::Token},
    {Op::TokenSign, 103, OpSides::Token},
    {Op::TokenImportSessionKey, 104, OpSides::Token},
    {Op::TokenSetSymmKey, 105, OpSides::Token},
    {Op::TokenCipherInit, 106, OpSides::Token},
    {Op::TokenCipher, 107, OpSides::Token},
    {Op::TokenDigestInit, 108, OpSides::Token},
    {Op::TokenDigest, 109, OpSides::Token},
    {Op::TokenOpenDevice, 110, OpSides::Token},
    {Op::TokenRandom, 111, OpSides::Token},
    {Op::TokenDevAuth, 112, OpSides::Token},
    {Op::TokenChangeDevAuthKey, 113, OpSides::Token},
    {Op::TokenLock, 114, OpSides::Token},
    {Op::TokenUnlock, 115, OpSides::Token},
    {Op::TokenDevInfo, 116, OpSides::Token},
    {Op::TokenSetLabel, 117, OpSides::Token},
    {Op::TokenVerify, 118, OpSides::Token},
    {Op::TokenEncrypt, 119, OpSides::Token},
    {Op::TokenContainerType, 120, OpSides::Token},
    {Op::GetAdminPinInfo, 130, OpSides::Token},
    {Op::VerifyAdminPin, 131, OpSides::Token},
    {Op::ChangeAdminPin, 132, OpSides::Token},
    {Op::UnblockPin, 133, OpSides::Token},
    {Op::Hello, 140, OpSides::Both},
    {Op::LoginProof, 150, OpSides::Token},
    {Op::LoginPublicKey, 151, OpSides::Token},
};

constexpr bool EveryOpIsPinned() {
  if (std::size(kPinnedOps) != std::size(proto::kOps)) return false;
  for (const PinnedOp& pinned : kPinnedOps) {
    if (static_cast<uint16_t>(pinned.op) != pinned.number) return false;
    const int i = proto::opIndex(pinned.number);
    if (i < 0 || proto::kOps[i].op != pinned.op || proto::kOps[i].sides != pinned.sides)
      return false;
  }
  return true;
}
static_assert(EveryOpIsPinned(), "an op's number or sockets changed, or an op is not pinned");
// Retired numbers stay unknown; 0 is never an op.
static_assert(!proto::isKnownOp(0) && !proto::isKnownOp(11));

TEST(Ops, EachSocketServesItsOwnOps) {
  struct Case {
    Op op;
    bool token;
    bool control;
  };
  const Case cases[] = {
      {Op::TokenLogin, true, false}, {Op::ChangePin, true, false}, {Op::Touch, false, true},
      {Op::CreateKey, false, true},  {Op::Status, true, true},     {Op::Hello, true, true},
      {Op::Invalid, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    EXPECT_EQ(proto::isServedOn(c.op, proto::SocketSide::Token), c.token);
    EXPECT_EQ(proto::isServedOn(c.op, proto::SocketSide::Control), c.control);
    EXPECT_EQ(proto::isControlOp(c.op), c.control && !c.token);
  }
}

}  // namespace
}  // namespace vkey::test
