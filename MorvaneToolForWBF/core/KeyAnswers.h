// How the tool reads the key's answer to a match, register or verification call: which
// answers mean "ask again" and which are an end. Every front end sorts through this one
// function and decides per kind what it does.
#pragma once

#include <cstdint>

namespace core {

enum class KeyAnswer {
  Done,           // SAR_OK
  NoFingerYet,    // the call waited for a touch and none came (FP_ERR_WAIT_FINGER, _NO_FINGER)
  AskAgain,       // the key asks for the same call again at once (SAR_UNKNOWNERR)
  PoorTouch,      // a touch the key could not use: a poor image, or a finger left on
  NotConnected,   // the session has no key connected
  WrongProof,     // a wrong PIN, or no stored finger matched
  NotBound,       // a finger matched that is not bound for encryption
  Locked,         // the user PIN is locked
  Stopped,        // the operation was stopped from another thread
  Unsupported,    // the device library cannot do this at all
  SensorTrouble,  // the sensor reported a fault while a finger may still rest on it
  Error,          // any other refusal
};

KeyAnswer SortKeyAnswer(std::uint32_t rc);

}  // namespace core
