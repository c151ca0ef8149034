// Finding keys by serial, and reading a key's names for age.
#pragma once

#include <string>
#include <vector>

#include "MorvaneToolForWBF/core/AgeNames.h"
#include "common/Dev/device.h"

namespace agep {

struct PluggedKey {
  std::string deviceName;
  std::string serial;
};

/// The serial inside a USB device-interface path ("\\?\USB#VID_…&PID_…#SERIAL#{…}");
/// a name of another form is taken as the serial itself.
std::string SerialFromDeviceName(const std::string& deviceName);

/// Every plugged key; an empty list (and SAR_OK) when none is plugged.
ULONG ListPluggedKeys(CFPDev& session, std::vector<PluggedKey>& keys);

/// Connects `session` to the plugged key with `serial`; FPDEV_NO_DEVICE when none has it.
ULONG ConnectBySerial(CFPDev& session, const std::string& serial);

/// The connected key's public key as a point; the library's code when it has no key pair.
ULONG ReadPublicPoint(CFPDev& session, core::CompressedPoint& point);

/// True while a key with `serial` is plugged.
bool IsPlugged(const std::string& serial);

}  // namespace agep
