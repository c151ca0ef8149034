// Fuzz target for Bech32 and the recipient and identity decoders: whatever decodes
// encodes back to the same text, in lowercase.
#include <cstddef>
#include <cstdint>
#include <string>

#include "MorvaneToolForWBF/core/AgeNames.h"
#include "MorvaneToolForWBF/core/Bech32.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const auto decoded = core::Bech32Decode(text)) {
    std::string lower = text;
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (core::Bech32Encode(decoded->hrp, decoded->bytes) != lower) __builtin_trap();
  }
  if (const auto point = core::DecodeAgeRecipient(text)) {
    if (core::DecodeAgeRecipient(core::EncodeAgeRecipient(*point)) != point) __builtin_trap();
  }
  if (const auto identity = core::DecodeAgeIdentity(text)) {
    const auto back = core::DecodeAgeIdentity(core::EncodeAgeIdentity(*identity));
    if (!back || back->serial != identity->serial || back->keyTag != identity->keyTag) {
      __builtin_trap();
    }
  }
  return 0;
}
