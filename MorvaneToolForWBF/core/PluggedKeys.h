// The plugged keys by serial: the command line and the age plugin name keys by the
// serial inside the device name that the library lists.
#pragma once

#include <string>
#include <vector>

#include "common/Dev/device.h"

namespace core {

struct PluggedKey {
  std::string deviceName;
  std::string serial;
};

/// The serial inside a USB device-interface path ("\\?\USB#VID_…&PID_…#SERIAL#{…}");
/// a name of another form is taken as the serial itself.
std::string SerialFromDeviceName(const std::string& deviceName);

/// Every plugged key, in the library's order; an empty list (and SAR_OK) when none is
/// plugged.
ULONG ListPluggedKeys(CFPDev& session, std::vector<PluggedKey>& keys);

/// Connects `session` to the plugged key with `serial`; FPDEV_NO_DEVICE when none has it.
ULONG ConnectBySerial(CFPDev& session, const std::string& serial);

}  // namespace core
