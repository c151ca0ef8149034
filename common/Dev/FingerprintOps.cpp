/*
 * Reads and changes the key's fingerprint records through functions looked up by name in the
 * loaded library at each call. Reading the list and setting attributes go through the device
 * handle, while enrolling, sensor status and matching use the application handle, so a session
 * must be open first. Adding a fingerprint draws on several parts: a free id and a checked name
 * fill the record that is then registered.
 */
#include <algorithm>
#include <array>
#include <cstring>
#include <set>

#include "common/Dev/device.h"
#include "platform/base/Utf8.h"

namespace {

constexpr size_t kMaxNameBytes = 30;  // UTF-8 bytes, terminator not counted

// The records a header describes, never more than the array can hold.
size_t RecordCount(const FP_INFO& info) {
  return std::min<size_t>(info.uCount, FP_MAX_RECORDS);
}

// Folds only A to Z, byte by byte: "Thumb" equals "thumb", but "É" and "é" differ. A zero in both
// names ends the comparison, so bytes behind the terminator do not count.
bool SameNameIgnoringAsciiCase(const char* a, const char* b, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    auto ca = static_cast<unsigned char>(a[i]);
    auto cb = static_cast<unsigned char>(b[i]);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
  return true;
}

}  // namespace

std::wstring FP_RecordName(const FP_RECORD& record) {
  return platform::Utf8FieldToWide(record.name, sizeof(record.name));
}

ULONG CFPDev::FP_GetInfo(FP_INFO& info) {
  auto getInfo = library_.Function<PFN_V_FP_GetInfo>("V_FP_GetInfo");
  if (getInfo == nullptr) return SAR_OK;  // an empty list
  return getInfo(device_, &info);
}

int32_t CFPDev::FP_GetFreeId() {
  std::array<FP_RECORD, FP_MAX_RECORDS> records{};
  FP_INFO info{};
  info.pRecords = records.data();
  FP_GetInfo(info);  // a failed read leaves an empty list with no room

  std::set<ULONG> used;
  for (size_t i = 0; i < RecordCount(info); ++i) used.insert(records[i].uId);
  // Also catches the list that was never filled: 0 places and 0 used ids are equal, so the answer
  // is -1 and not id 0.
  if (info.uMaxCount == used.size()) return -1;
  // Takes the lowest gap: with ids 0, 1 and 3 used and room for 10, the answer is 2.
  for (ULONG id = 0; id < info.uMaxCount && id < FP_MAX_RECORDS; ++id) {
    if (!used.contains(id)) return static_cast<int32_t>(id);
  }
  return -1;
}

int32_t CFPDev::FP_CheckName(const std::wstring& name, const FP_INFO* info, char* nameOut) {
  if (info == nullptr || info->pRecords == nullptr || nameOut == nullptr) return -1;
  if (name.empty()) return -2;
  // Cleared before the length check, so a name that is too long leaves nameOut all zeros, while a
  // taken name is still written there.
  std::memset(nameOut, 0, FP_NAME_SIZE);
  const std::string utf8 = platform::WideToUtf8(name);
  if (utf8.size() > kMaxNameBytes) return -3;
  std::memcpy(nameOut, utf8.data(), utf8.size());
  for (size_t i = 0; i < RecordCount(*info); ++i) {
    if (SameNameIgnoringAsciiCase(nameOut, info->pRecords[i].name, FP_NAME_SIZE)) return -4;
  }
  return 0;
}

// `uAttr` must be the record's present attributes, since they are not read back from the key here.
// Binding keeps every bit already set; unbinding a bound 0x6 record sends 0x6.
ULONG CFPDev::FP_ToggleBind(ULONG uId, ULONG uAttr) {
  // Unbinding keeps only the bits this tool knows besides the binding itself.
  const ULONG newAttr = (uAttr & FP_ATTR_CRYPTO) ? (uAttr & 0x6) : (uAttr | FP_ATTR_CRYPTO);
  auto setAttr = library_.Function<PFN_V_FP_SetAttr>("V_FP_SetAttr");
  if (setAttr == nullptr) return SAR_NOTSUPPORTYETERR;
  return setAttr(device_, uId, newAttr);
}

ULONG CFPDev::FP_Register(FP_RECORD& record) {
  auto registerTouch = library_.Function<PFN_V_FP_Register>("V_FP_Register");
  if (registerTouch == nullptr) return SAR_NOTSUPPORTYETERR;
  return registerTouch(application_, &record);
}

ULONG CFPDev::FP_StopRegister(ULONG uId) {
  auto stop = library_.Function<PFN_V_FP_StopRegister>("V_FP_StopRegister");
  if (stop == nullptr) return SAR_NOTSUPPORTYETERR;
  return stop(application_, uId);
}

ULONG CFPDev::FP_GetStatus() {
  auto getStatus = library_.Function<PFN_V_FP_GetStatus>("V_FP_GetStatus");
  if (getStatus == nullptr) return SAR_NOTSUPPORTYETERR;
  ULONG status = 0;
  const ULONG rc = getStatus(application_, &status);
  if (rc != SAR_OK) return rc;
  // A resting finger comes back as a nonzero code, so callers must tell it apart from a real
  // failure. Any status other than 1 counts as no finger.
  return status == 1 ? FPDEV_FINGER_ON_SENSOR : SAR_OK;
}

ULONG CFPDev::FP_Match(ULONG& value) {
  auto match = library_.Function<PFN_V_FP_Match>("V_FP_Match");
  if (match == nullptr) return SAR_NOTSUPPORTYETERR;
  return match(application_, &value);
}
