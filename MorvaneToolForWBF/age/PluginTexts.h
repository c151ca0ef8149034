// What the plugin tells the user through age. age itself speaks English, so these do
// too; each names the key by its serial so that a person with several keys knows which.
#pragma once

#include <string>

namespace agep::text {

inline const char* TouchSensor() {
  return "touch the key's sensor";
}
inline std::string PinPrompt(const std::string& serial) {
  return "Enter the PIN of the key " + serial + ":";
}
inline std::string PinAfterFinger(const std::string& why, const std::string& serial) {
  return why + ". Enter the PIN of the key " + serial + " instead:";
}
inline const char* NoBoundMatch() {
  return "The finger matched no fingerprint bound for encryption";
}
inline const char* NoTouch() {
  return "No finger touched the sensor";
}
inline std::string WrongPin(const std::string& serial, unsigned triesLeft) {
  return "wrong PIN for the key " + serial + ": " + std::to_string(triesLeft) +
         (triesLeft == 1 ? " try left" : " tries left");
}
inline std::string PinLength(const std::string& serial) {
  return "a PIN has 6 to 16 characters; no try of the key " + serial + " was used";
}
inline std::string PinLocked(const std::string& serial) {
  return "the PIN of the key " + serial +
         " is locked: it cannot decrypt until the key is reset and its key pair recovered "
         "from the words";
}
inline std::string NotPlugged(const std::string& serial) {
  return "the key " + serial + " is not plugged in";
}
inline std::string Removed(const std::string& serial) {
  return "the key " + serial + " was pulled out";
}
inline std::string NoKeyPair(const std::string& serial) {
  return "the key " + serial + " has no key pair: generate or recover one with the tool";
}
inline std::string OtherKeyPair(const std::string& serial) {
  return "the key " + serial +
         " holds another key pair than the one this file was encrypted to (it was generated "
         "afresh): recover the old key pair from its words to decrypt";
}
inline std::string NoProof(const std::string& serial) {
  return "no bound finger touched the key " + serial + " and no PIN was given";
}
inline std::string KeyAnswered(const std::string& serial, const std::string& what) {
  return "the key " + serial + " refused: " + what;
}
inline std::string UnwrapFailed(const std::string& serial) {
  return "the key " + serial +
         " could not decrypt this stanza: it is damaged or not for this "
         "key pair";
}

}  // namespace agep::text
