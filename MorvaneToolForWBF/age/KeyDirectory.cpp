#include "MorvaneToolForWBF/age/KeyDirectory.h"

namespace agep {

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
