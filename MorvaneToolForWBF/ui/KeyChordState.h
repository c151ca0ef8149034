// The Ctrl+Shift+letter chords of the dialogs. Ctrl and Shift each set a bit that stays
// set after the key is released, so the two may be pressed together or one after the
// other at any earlier time; the next other key then completes the chord.
#pragma once

#include "platform/toolkit/WinTypes.h"

namespace ui {

class KeyChordState {
 public:
  static constexpr unsigned kCtrlBit = 2;
  static constexpr unsigned kShiftBit = 4;
  static constexpr unsigned kArmed = kCtrlBit | kShiftBit;

  enum class FunctionKeys { Reset, AreOrdinary };

  /// Feeds one key-down. Returns the key that completes a chord (the state is then
  /// cleared), or 0 when the key only changed the state or did nothing.
  toolkit::WPARAM Feed(toolkit::WPARAM vk, FunctionKeys functionKeys) {
    if (vk == toolkit::VK_CONTROL) {
      bits_ |= kCtrlBit;
      return 0;
    }
    if (vk == toolkit::VK_SHIFT) {
      bits_ |= kShiftBit;
      return 0;
    }
    if (functionKeys == FunctionKeys::Reset && vk >= toolkit::VK_F1 && vk <= toolkit::VK_F12) {
      bits_ = 0;
      return 0;
    }
    if (bits_ != kArmed) return 0;
    bits_ = 0;
    return vk;
  }

  unsigned Bits() const { return bits_; }
  void Reset() { bits_ = 0; }

 private:
  unsigned bits_ = 0;
};

}  // namespace ui
