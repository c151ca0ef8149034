// One read of the key's fingerprint list, as the window's list, the command line's
// listing and status, and the authentication's bound-finger scan all take it.
#pragma once

#include <array>
#include <cstdint>

#include "common/Dev/device.h"

namespace core {

/// Whether `record` is bound for encryption (its finger opens the key pair).
inline bool IsBound(const FP_RECORD& record) {
  return (record.uAttr & FP_ATTR_CRYPTO) != 0;
}
/// Whether `record` is enrolled for the operating system's login.
inline bool IsLoginFingerprint(const FP_RECORD& record) {
  return (record.uAttr & FP_ATTR_WBF) != 0;
}

/// The key's list as one read left it. `info.pRecords` stays null outside a read, so a
/// copy never points into another copy's records.
struct FingerprintRecords {
  FP_INFO info{};
  std::array<FP_RECORD, FP_MAX_RECORDS> records{};

  /// The slots the read filled (a zeroed slot must not pass for record 0).
  std::uint32_t ValidCount() const;
  /// The record with `id` among the filled slots, or null.
  const FP_RECORD* Find(std::uint32_t id) const;
  /// Whether any filled slot is bound for encryption.
  bool AnyBound() const;
  /// The list's header pointing into these records, for calls that take an FP_INFO; valid
  /// while this object lives and stays in place.
  FP_INFO InfoWithRecords() {
    FP_INFO view = info;
    view.pRecords = records.data();
    return view;
  }
  /// Whether the key has no room for another record.
  bool Full() const { return info.uCount == info.uMaxCount && info.uCount != 0; }
};

/// Empties `list` and reads the key's list into it through a connected session; the
/// key's answer. A failed read leaves whatever the key wrote.
std::uint32_t ReadFingerprintRecords(CFPDev& session, FingerprintRecords& list);

/// Why a new encryption fingerprint cannot be enrolled after the read `list` (full, or
/// no free identifier on the key), or null with the key's free identifier in `freeId`.
const wchar_t* CheckEnrolmentRoom(CFPDev& session, const FingerprintRecords& list,
                                  std::int32_t& freeId);

}  // namespace core
