// Internal: unit ids of the keys. A key keeps its id (by serial) for the life of the
// process, whether it is pulled out and plugged in again or the daemon restarts.
#pragma once

#include <string>
#include <vector>

#include "platform/winbio/WinBioTypes.h"
#include "vkey/protocol/Messages.h"

namespace winbio {

struct PluggedUnit {
  WINBIO_UNIT_ID unitId = 0;
  std::string serial;
  std::string deviceInstanceId;
};

// The plugged keys as units, in the daemon's order. Returns the framework result.
HRESULT ListPluggedUnits(std::vector<PluggedUnit>& units);

// The serial behind a unit id handed out before; false for an id never handed out.
bool SerialOfUnit(WINBIO_UNIT_ID unitId, std::string& serial);

// Checks that the unit exists now: E_INVALIDARG for 0, WINBIO_E_INVALID_UNIT for an id
// never handed out or a key pulled out since.
HRESULT ResolvePluggedUnit(WINBIO_UNIT_ID unitId, std::string& serial);

}  // namespace winbio
