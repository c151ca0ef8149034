#include "MorvaneToolForWBF/age/KeyDirectory.h"

namespace agep {

std::string SerialFromDeviceName(const std::string& deviceName) {
  const std::string prefix = "\\\\?\\USB#";
  if (deviceName.compare(0, prefix.size(), prefix) != 0) return deviceName;
  const size_t start = deviceName.find('#', prefix.size());
  if (start == std::string::npos) return deviceName;
  const size_t end = deviceName.find('#', start + 1);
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
    if (key.serial == serial) return session.ConnectTo(key.deviceName);
  }
  return FPDEV_NO_DEVICE;
}

ULONG ReadPublicPoint(CFPDev& session, core::CompressedPoint& point) {
  ECCPUBLICKEYBLOB blob{};
  if (const ULONG rc = session.ExportPublicKey(blob); rc != SAR_OK) return rc;
  const auto compressed = core::CompressPublicKey(blob);
  if (!compressed) return SAR_KEYINFOTYPEERR;
  point = *compressed;
  return SAR_OK;
}

bool IsPlugged(const std::string& serial) {
  CFPDev probe;
  std::vector<PluggedKey> keys;
  if (ListPluggedKeys(probe, keys) != SAR_OK) return false;
  for (const PluggedKey& key : keys) {
    if (key.serial == serial) return true;
  }
  return false;
}

}  // namespace agep
