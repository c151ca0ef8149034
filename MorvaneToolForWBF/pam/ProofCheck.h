// Checks a key's login proof against the registered login public key, with OpenSSL's
// own SM2 verification (SM3 with the signer's Z value), not the key's code.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "MorvaneToolForWBF/pam/Registration.h"

namespace pam_morvane {

// True only for a valid signature (r, s) by key of the proof message (LoginProof.h) of
// this challenge, identity, record and serial.
bool VerifyLoginProof(const LoginPublicKey& key, std::span<const uint8_t> challenge,
                      std::string_view identity, uint32_t recordId, std::string_view serial,
                      const std::array<uint8_t, 32>& r, const std::array<uint8_t, 32>& s);

}  // namespace pam_morvane
