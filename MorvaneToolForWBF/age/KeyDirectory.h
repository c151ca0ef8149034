// Finding keys by serial, and reading a key's names for age.
#pragma once

#include <string>
#include <vector>

#include "MorvaneToolForWBF/core/AgeNames.h"
#include "MorvaneToolForWBF/core/PluggedKeys.h"
#include "common/Dev/device.h"

namespace agep {

// The plugged keys by serial live in the core, shared with the command line.
using core::ConnectBySerial;
using core::ListPluggedKeys;
using core::PluggedKey;
using core::SerialFromDeviceName;

/// The connected key's public key as a point; the library's code when it has no key pair.
ULONG ReadPublicPoint(CFPDev& session, core::CompressedPoint& point);

/// True while a key with `serial` is plugged.
bool IsPlugged(const std::string& serial);

}  // namespace agep
