// Unwrapping inside the key, with the smart-key standard's functions only: the
// container's key pair imports the SM2-encrypted SM4 key as a session key, which then
// decrypts the wrapped file key.
#pragma once

#include "MorvaneToolForWBF/age/Sm2Stanza.h"
#include "common/Dev/device.h"

namespace agep {

/// The library's code when the key refuses (not logged in, another key pair, pulled out).
ULONG UnwrapFileKey(CFPDev& session, const Sm2Stanza& stanza, FileKey& fileKey);

}  // namespace agep
