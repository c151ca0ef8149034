// The protocol's frames live in buffers that are zeroed before their memory goes back,
// since requests carry PINs and words and replies carry words. The buffer is the
// secrets kit's; these names keep the protocol's spelling.
#pragma once

#include "common/Secrets/SecretBytes.h"
#include "common/Secrets/Wipe.h"
#include "common/Secrets/WipingAllocator.h"

namespace vkey::proto {

using secrets::SetWipedReleaseForTesting;
using secrets::WipedReleaseFunction;
template <typename T>
using WipingAllocator = secrets::WipingAllocator<T>;
using WipedBytes = secrets::SecretBytes;

}  // namespace vkey::proto
