/*
 * Gives each key serial a numeric unit id, kept in two mirrored maps that only grow. Listing asks
 * the daemon for the keys and assigns ids to new serials on the way, so an id exists only once a
 * listing has seen its key. Looking up a serial reads the maps alone, while resolving a unit also
 * asks the daemon whether the key is still plugged.
 */
#include "platform/winbio/UnitRegistry.h"

#include <mutex>
#include <unordered_map>

#include "platform/winbio/ServiceInternal.h"

namespace winbio {
namespace {

std::mutex g_mutex;
WINBIO_UNIT_ID g_nextId = 1;
std::unordered_map<std::string, WINBIO_UNIT_ID>& IdBySerial() {
  static auto* map = new std::unordered_map<std::string, WINBIO_UNIT_ID>;
  return *map;
}
std::unordered_map<WINBIO_UNIT_ID, std::string>& SerialById() {
  static auto* map = new std::unordered_map<WINBIO_UNIT_ID, std::string>;
  return *map;
}

WINBIO_UNIT_ID IdFor(const std::string& serial) {
  std::lock_guard lock(g_mutex);
  // The counter moves only for a new serial: with ids 1 and 2 given out, a known serial gets its
  // old id back and a new one gets 3.
  auto [it, added] = IdBySerial().try_emplace(serial, g_nextId);
  if (added) SerialById().emplace(g_nextId++, serial);
  return it->second;
}

}  // namespace

HRESULT ListPluggedUnits(std::vector<PluggedUnit>& units) {
  units.clear();
  std::vector<vkey::proto::UnitInfo> listed;
  const std::uint32_t code = Service()->listUnits(listed);
  if (code != 0) return FromKeyResult(code);
  for (const auto& unit : listed) {
    units.push_back({IdFor(unit.serial), unit.serial, unit.deviceInstanceId});
  }
  return S_OK;
}

bool SerialOfUnit(WINBIO_UNIT_ID unitId, std::string& serial) {
  std::lock_guard lock(g_mutex);
  auto it = SerialById().find(unitId);
  if (it == SerialById().end()) return false;
  serial = it->second;
  return true;
}

HRESULT ResolvePluggedUnit(WINBIO_UNIT_ID unitId, std::string& serial) {
  if (unitId == 0) return E_INVALIDARG;
  std::string known;
  // An id that was never given out is refused here without a call to the daemon.
  if (!SerialOfUnit(unitId, known)) return WINBIO_E_INVALID_UNIT;
  std::vector<PluggedUnit> units;
  if (const HRESULT hr = ListPluggedUnits(units); FAILED(hr)) return hr;
  for (const auto& unit : units) {
    if (unit.unitId == unitId) {
      serial = known;
      return S_OK;
    }
  }
  return WINBIO_E_INVALID_UNIT;
}

}  // namespace winbio
