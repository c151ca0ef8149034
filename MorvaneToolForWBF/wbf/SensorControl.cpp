#include "MorvaneToolForWBF/wbf/SensorControl.h"

#include <cwctype>
#include <string>

#include "MorvaneToolForWBF/wbf/SensorControlTestHook.h"

namespace {

constexpr std::size_t kCountOffset = 4;
constexpr std::size_t kStatusOffset = 8;
constexpr std::size_t kDataOffset = 16;
constexpr std::size_t kListEntryBytes = 33;
constexpr int kMaxFingerprints = 10;

SensorFrameHook g_commandHook;
std::wstring g_chosenSerial;

bool HasChosenSerial(const wchar_t* deviceInstanceId) {
  if (g_chosenSerial.empty()) return true;
  const std::wstring id = deviceInstanceId;
  const std::wstring tail = L"\\" + g_chosenSerial;
  return id.size() > tail.size() && id.compare(id.size() - tail.size(), tail.size(), tail) == 0;
}

std::uint16_t ReadU16(const SensorFrame& frame, std::size_t offset) {
  return static_cast<std::uint16_t>(frame[offset] | frame[offset + 1] << 8);
}

std::uint32_t ReadU32(const SensorFrame& frame, std::size_t offset) {
  return static_cast<std::uint32_t>(ReadU16(frame, offset)) |
         static_cast<std::uint32_t>(ReadU16(frame, offset + 2)) << 16;
}

// Opens a session of the system pool as the sensor operations use it (no database).
HRESULT OpenSensorSession(WINBIO_SESSION_HANDLE& session) {
  return WinBioOpenSession(WINBIO_TYPE_FINGERPRINT, WINBIO_POOL_SYSTEM, WINBIO_FLAG_DEFAULT,
                           nullptr, 0, WINBIO_DB_NONE, &session);
}

}  // namespace

bool IsKeySensorInstanceId(const wchar_t* deviceInstanceId) {
  static constexpr wchar_t kPrefix[] = L"USB\\VID_2FD0";
  if (!deviceInstanceId) return false;
  for (std::size_t i = 0; i + 1 < std::size(kPrefix); ++i) {
    if (deviceInstanceId[i] == L'\0') return false;
    if (std::towupper(deviceInstanceId[i]) != std::towupper(kPrefix[i])) return false;
  }
  return true;
}

WINBIO_UNIT_ID FindKeySensorUnit() {
  WINBIO_SESSION_HANDLE session = 0;
  if (FAILED(OpenSensorSession(session))) return 0;
  WINBIO_UNIT_ID found = 0;
  WINBIO_UNIT_SCHEMA* schemas = nullptr;
  std::size_t count = 0;
  if (SUCCEEDED(WinBioEnumBiometricUnits(WINBIO_TYPE_FINGERPRINT, &schemas, &count))) {
    for (std::size_t i = 0; i < count; ++i) {
      if (IsKeySensorInstanceId(schemas[i].DeviceInstanceId) &&
          HasChosenSerial(schemas[i].DeviceInstanceId)) {
        found = schemas[i].UnitId;
        break;
      }
    }
  }
  if (schemas) WinBioFree(schemas);
  WinBioCloseSession(session);
  return found;
}

void ChooseKeySensor(const std::wstring& serial) {
  g_chosenSerial = serial;
}

SensorFrame BuildSensorCommand(std::uint8_t command, std::uint8_t parameter) {
  SensorFrame frame{};
  for (int i = 0; i < 4; ++i) frame[i] = static_cast<std::uint8_t>(SENSOR_CMD_HEADER >> (8 * i));
  frame[9] = command;
  frame[10] = parameter;
  frame[11] = 0x02;
  frame[12] = 0x01;
  frame[14] = 0x01;
  return frame;
}

bool SensorResponseOk(const SensorFrame& response) {
  return response[kStatusOffset] == 0x00 && response[kStatusOffset + 1] == 0x90 &&
         response[kStatusOffset + 2] == 0x00 && response[kStatusOffset + 3] == 0x00;
}

int FreeIdFromListResponse(const SensorFrame& response) {
  const std::size_t count = response[kCountOffset] & 0x0F;
  if (count >= static_cast<std::size_t>(kMaxFingerprints)) return -1;
  bool used[kMaxFingerprints] = {};
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t offset = kDataOffset + kListEntryBytes * i;
    if (offset >= response.size()) break;  // never past the frame
    if (response[offset] < kMaxFingerprints) used[response[offset]] = true;
  }
  for (int id = 0; id < kMaxFingerprints; ++id) {
    if (!used[id]) return id;
  }
  return -1;
}

HRESULT SendSensorCommand(const SensorFrame& command, SensorFrame& response) {
  response.fill(0);
  SensorFrame toSend = command;
  if (g_commandHook) g_commandHook(toSend);
  const WINBIO_UNIT_ID unit = FindKeySensorUnit();
  WINBIO_SESSION_HANDLE session = 0;
  HRESULT hr = OpenSensorSession(session);
  if (FAILED(hr)) return hr;
  hr = WinBioLockUnit(session, unit);
  if (SUCCEEDED(hr)) {
    std::size_t received = 0;
    std::uint32_t status = 0;
    hr = WinBioControlUnit(session, unit, WINBIO_COMPONENT_SENSOR, SENSOR_CONTROL_CODE,
                           toSend.data(), toSend.size(), response.data(), response.size(),
                           &received, &status);
    WinBioUnlockUnit(session, unit);
  }
  WinBioCloseSession(session);
  return hr;
}

void GetSensorEnrollInfo(unsigned& first, unsigned& second, unsigned& samples) {
  first = second = samples = 0;
  SensorFrame response{};
  if (FAILED(SendSensorCommand(BuildSensorCommand(SENSOR_CMD_ENROLL_INFO, 0x01), response)) ||
      !SensorResponseOk(response)) {
    return;
  }
  first = ReadU16(response, kDataOffset);
  second = ReadU16(response, kDataOffset + 2);
  samples = ReadU16(response, kDataOffset + 4);
}

void GetFreeIdByCmd(int& id) {
  id = -1;
  SensorFrame response{};
  if (FAILED(SendSensorCommand(BuildSensorCommand(SENSOR_CMD_LIST_IDS, 0x01), response)) ||
      !SensorResponseOk(response)) {
    return;
  }
  id = FreeIdFromListResponse(response);
}

HRESULT DeleteSensorFingerprint(int id) {
  SensorFrame response{};
  const HRESULT hr = SendSensorCommand(
      BuildSensorCommand(SENSOR_CMD_DELETE_ONE, static_cast<std::uint8_t>(id)), response);
  if (FAILED(hr)) return hr;
  // The key may refuse (it could not save its store, or the record is gone): the row
  // must then stay, so the status word is the result.
  if (SensorResponseOk(response)) return S_OK;
  const std::uint32_t status = ReadU32(response, kStatusOffset);
  return status != 0 ? static_cast<HRESULT>(status) : E_FAIL;
}

void ClearSensorFingerprints() {
  SensorFrame response{};
  SendSensorCommand(BuildSensorCommand(SENSOR_CMD_CLEAR, 0x00), response);
}

void SetSensorCommandHookForTest(SensorFrameHook hook) {
  g_commandHook = std::move(hook);
}
