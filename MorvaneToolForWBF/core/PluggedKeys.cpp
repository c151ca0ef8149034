/*
 * Finds plugged keys by the serial cut out of their device names. Connecting lists the keys afresh
 * each time, so it works on what is plugged at that moment.
 */
#include "MorvaneToolForWBF/core/PluggedKeys.h"

namespace core {

std::string SerialFromDeviceName(const std::string& deviceName) {
  const std::string prefix = "\\\\?\\USB#";
  if (deviceName.compare(0, prefix.size(), prefix) != 0) return deviceName;
  // Skips the vendor and product part. In "\\?\USB#V#S1#{g}" the search starts at 8, `start` is 9
  // and `end` is 12, which gives "S1".
  const size_t start = deviceName.find('#', prefix.size());
  if (start == std::string::npos) return deviceName;
  const size_t end = deviceName.find('#', start + 1);
  // An empty serial falls back to the whole name, so the key can still be named.
  if (end == std::string::npos || end == start + 1) return deviceName;
  return deviceName.substr(start + 1, end - start - 1);
}

ULONG ListPluggedKeys(CFPDev& session, std::vector<PluggedKey>& keys) {
  keys.clear();
  std::vector<std::string> names;
  const ULONG rc = session.ListKeys(names);
  if (rc == FPDEV_NO_DEVICE) return SAR_OK;
  if (rc != SAR_OK) return rc;
  for (const std::string& name : names) keys.push_back({name, SerialFromDeviceName(name)});
  return SAR_OK;
}

ULONG ConnectBySerial(CFPDev& session, const std::string& serial) {
  std::vector<PluggedKey> keys;
  if (const ULONG rc = ListPluggedKeys(session, keys); rc != SAR_OK) return rc;
  for (const PluggedKey& key : keys) {
    // If two keys share a serial, the first in the library's order is taken.
    if (key.serial == serial) return session.ConnectTo(key.deviceName);
  }
  return FPDEV_NO_DEVICE;
}

}  // namespace core
