// The key's sensor among the biometric units, and the four vendor commands sent to it
// through the unit's control call. Each operation opens its own session and closes it
// before returning; nothing is kept between calls and nothing is shown.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/winbio/WinBio.h"

inline constexpr std::uint32_t SENSOR_CMD_HEADER = 0x33100153u;
inline constexpr std::uint32_t SENSOR_CONTROL_CODE = 0x80000020u;
inline constexpr std::size_t SENSOR_FRAME_SIZE = 512;

inline constexpr std::uint8_t SENSOR_CMD_DELETE_ONE = 0x72;
inline constexpr std::uint8_t SENSOR_CMD_ENROLL_INFO = 0x73;
inline constexpr std::uint8_t SENSOR_CMD_LIST_IDS = 0x74;
inline constexpr std::uint8_t SENSOR_CMD_CLEAR = 0x76;

using SensorFrame = std::array<std::uint8_t, SENSOR_FRAME_SIZE>;

// The unit id of the first unit whose device instance id begins with "USB\VID_2FD0"
// (letter case ignored) and, once a serial is chosen, ends in "\SERIAL"; 0 when there
// is none or the framework cannot be asked.
WINBIO_UNIT_ID FindKeySensorUnit();

// The command line acts on the key the user chose among several; the window keeps the
// first one and never calls this. An empty serial takes the first again.
void ChooseKeySensor(const std::wstring& serial);

// True when the instance id names a sensor of the key's vendor.
bool IsKeySensorInstanceId(const wchar_t* deviceInstanceId);

// Enrolment parameters; each 0 when the command fails. `samples` is the number of
// captures a login enrolment needs.
void GetSensorEnrollInfo(unsigned& first, unsigned& second, unsigned& samples);

// The smallest fingerprint identifier 0-9 the key does not use; -1 when all are used
// or the command fails.
void GetFreeIdByCmd(int& id);

// Deletes the key's fingerprint `id`: 0, the result of the first framework call that
// failed, or the key's status word when it answered other than 0x9000 (E_FAIL for a
// zero status).
HRESULT DeleteSensorFingerprint(int id);

// Clears the key's login fingerprints; ends silently on failure.
void ClearSensorFingerprints();

// ---- the frame, exposed for tests and tools ------------------------------------------

// The command frame for `command` with its one-byte parameter.
SensorFrame BuildSensorCommand(std::uint8_t command, std::uint8_t parameter);

// True when the response's status word is 0x9000.
bool SensorResponseOk(const SensorFrame& response);

// The smallest free identifier in a 0x74 response (status already checked), -1 when
// the entry count is 10 or more or every identifier 0-9 is listed. Reads only within
// the frame.
int FreeIdFromListResponse(const SensorFrame& response);

// Sends one vendor command to the key's sensor: finds the unit, opens a session, locks
// the unit, runs the control call, unlocks and closes. `response` is zeroed first.
// Returns the first failing framework result, else the control call's result.
HRESULT SendSensorCommand(const SensorFrame& command, SensorFrame& response);
