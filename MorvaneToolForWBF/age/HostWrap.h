// Wrapping a file key to a recipient, on the host: it needs only the public key, so
// anyone holding the recipient can encrypt to the key.
#pragma once

#include <optional>
#include <string>

#include "MorvaneToolForWBF/age/Sm2Stanza.h"

namespace agep {

/// True when the point lies on the SM2 curve.
bool IsSm2Point(const core::CompressedPoint& point);

/// The morvane-sm2 stanza (Sm2Stanza.h) of `fileKey` for `recipient`; nullopt with a
/// reason in `error` when the point is not on the curve or OpenSSL fails.
std::optional<Stanza> WrapFileKey(const core::CompressedPoint& recipient, const FileKey& fileKey,
                                  std::string& error);

}  // namespace agep
