/*
 * Feeds key sequences to a KeyChordState and checks what the last key reports and which modifier
 * bits remain. Each table row becomes a test of its own with a fresh state, so rows do not affect
 * each other. The rows expect Ctrl and Shift, in either order, to arm the state; the next ordinary
 * key then reports itself and clears both bits.
 */
#include <gtest/gtest.h>

#include <vector>

#include "MorvaneToolForWBF/ui/KeyChordState.h"
#include "tests/app/AppTestSupport.h"

namespace {

using apptest::kCtrl;
using apptest::kShift;
using toolkit::WPARAM;
using ui::KeyChordState;
constexpr WPARAM kF5 = toolkit::VK_F5, kF12 = toolkit::VK_F12;

struct ChordCase {
  const char* what;
  std::vector<WPARAM> keys;
  KeyChordState::FunctionKeys functionKeys;
  WPARAM fired;  // chord key reported by the last key, 0 for none
  // As the rows show, Ctrl held alone leaves 2 and Shift alone leaves 4; 0 means neither is
  // remembered.
  unsigned bitsAfter;
};

class ChordTable : public ::testing::TestWithParam<ChordCase> {};

TEST_P(ChordTable, LastKeyFiresOnlyWhenArmed) {
  const ChordCase& c = GetParam();
  KeyChordState state;
  WPARAM fired = 0;
  // Each Feed overwrites the previous result, so a chord completed mid-sequence goes unseen: in
  // Ctrl, Shift, 'Q', 'Y' only the 0 from 'Y' is compared.
  for (WPARAM key : c.keys) fired = state.Feed(key, c.functionKeys);
  EXPECT_EQ(fired, c.fired) << c.what;
  EXPECT_EQ(state.Bits(), c.bitsAfter) << c.what;
}

// The mode decides what F5 does after Ctrl and Shift: Reset clears both bits and reports 0,
// AreOrdinary reports kF5.
constexpr auto kReset = KeyChordState::FunctionKeys::Reset;
constexpr auto kOrdinary = KeyChordState::FunctionKeys::AreOrdinary;

INSTANTIATE_TEST_SUITE_P(
    Sequences, ChordTable,
    ::testing::Values(
        ChordCase{"ctrl shift Y", {kCtrl, kShift, 'Y'}, kReset, 'Y', 0},
        ChordCase{"shift then ctrl, in any order", {kShift, kCtrl, 'N'}, kReset, 'N', 0},
        ChordCase{"bits survive other keys before arming",
                  {kCtrl, 'A', 'B', kShift, 'Y'},
                  kReset,
                  'Y',
                  0},
        ChordCase{"ctrl alone does not arm", {kCtrl, 'Y'}, kReset, 0, 2},
        ChordCase{"shift alone does not arm", {kShift, 'Y'}, kReset, 0, 4},
        ChordCase{"repeated ctrl is one bit", {kCtrl, kCtrl, kCtrl, 'Y'}, kReset, 0, 2},
        ChordCase{"an F key clears the state", {kCtrl, kShift, kF5, 'Y'}, kReset, 0, 0},
        ChordCase{"F12 clears too", {kCtrl, kShift, kF12}, kReset, 0, 0},
        ChordCase{"another key consumes the chord", {kCtrl, kShift, 'Q', 'Y'}, kReset, 0, 0},
        ChordCase{"without the F-key reset F5 completes the chord",
                  {kCtrl, kShift, kF5},
                  kOrdinary,
                  kF5,
                  0},
        ChordCase{"so a following N does nothing", {kCtrl, kShift, kF5, 'N'}, kOrdinary, 0, 0},
        ChordCase{"a second chord needs both bits again",
                  {kCtrl, kShift, 'Y', kCtrl, 'N'},
                  kReset,
                  0,
                  2}),
    [](const auto& info) { return apptest::CaseName(info.param.what); });

}  // namespace
