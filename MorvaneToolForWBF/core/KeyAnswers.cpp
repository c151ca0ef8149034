#include "MorvaneToolForWBF/core/KeyAnswers.h"

#include "common/Dev/device.h"

namespace core {

namespace {

// The device session's own codes for the sensor start here (FPDEV_FINGER_ON_SENSOR and
// above); any of them after a match means the finger is still to be lifted.
constexpr std::uint32_t kSensorCodesBase = 0x8A000200u;

}  // namespace

KeyAnswer SortKeyAnswer(std::uint32_t rc) {
  switch (rc) {
    case SAR_OK:
      return KeyAnswer::Done;
    case FP_ERR_WAIT_FINGER:
    case FP_ERR_NO_FINGER:
      return KeyAnswer::NoFingerYet;
    case SAR_UNKNOWNERR:
      return KeyAnswer::AskAgain;
    case FP_ERR_IMAGE:
    case FP_ERR_NOT_LIFTED:
      return KeyAnswer::PoorTouch;
    case FPDEV_NOT_CONNECTED:
      return KeyAnswer::NotConnected;
    case SAR_PIN_INCORRECT:
    case FP_ERR_NO_MATCH:
      return KeyAnswer::WrongProof;
    case FP_ERR_NO_PERMISSION:
      return KeyAnswer::NotBound;
    case SAR_PIN_LOCKED:
      return KeyAnswer::Locked;
    case FP_ERR_STOPPED:
      return KeyAnswer::Stopped;
    case SAR_NOTSUPPORTYETERR:
      return KeyAnswer::Unsupported;
    default:
      break;
  }
  return rc > kSensorCodesBase ? KeyAnswer::SensorTrouble : KeyAnswer::Error;
}

}  // namespace core
