// The key's login key: the key pair a key signs its login proofs with (the PAM module
// checks them). Read from the daemon that serves the key's sensor, as the login
// enrolment reaches it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The public half, X then Y; false when the daemon or the key does not answer.
bool ReadLoginPublicKey(const std::string& serial, std::array<uint8_t, 64>* xy);

// How many login records the identity (S-1-22-1-UID) has on the key; false when the
// daemon refuses to tell (another user's identity, without root).
bool CountLoginRecords(const std::string& serial, const std::string& identity, size_t* count);
