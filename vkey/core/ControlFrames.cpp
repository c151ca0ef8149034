// Vendor command frames carried by the biometric unit's control call.
//
// Request: u32 header 0x33100153, u32 0, u8 0, u8 command, u8 parameter, u8 0x02,
// bytes 01 00 01 00, then zeros. Response: the header echoed, for 0x74 the entry
// count in byte 4, the status as u32 at offset 8, data from offset 16. All little-endian.
#include <cstring>

#include "vkey/core/VirtualKeyInternal.h"

namespace vkey {
namespace {

constexpr size_t kStatusOffset = 8;
constexpr size_t kDataOffset = 16;
constexpr size_t kListEntryBytes = 33;

uint32_t ReadU32(const ControlFrame& frame, size_t offset) {
  return static_cast<uint32_t>(frame[offset]) | static_cast<uint32_t>(frame[offset + 1]) << 8 |
         static_cast<uint32_t>(frame[offset + 2]) << 16 |
         static_cast<uint32_t>(frame[offset + 3]) << 24;
}

void WriteU32(ControlFrame* frame, size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) (*frame)[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void WriteU16(ControlFrame* frame, size_t offset, uint32_t value) {
  (*frame)[offset] = static_cast<uint8_t>(value);
  (*frame)[offset + 1] = static_cast<uint8_t>(value >> 8);
}

bool WellFormed(const ControlFrame& in) {
  return ReadU32(in, 0) == kControlHeader && ReadU32(in, 4) == 0 && in[8] == 0 && in[11] == 0x02 &&
         ReadU32(in, 12) == 0x00010001u;
}

}  // namespace

uint32_t VirtualKey::ControlDeleteOneLocked(uint8_t id) {
  if (id >= kMaxRecordCount) return kControlStatusBadParam;
  if (!FindRecord(*state_, id)) return kControlStatusNotFound;
  auto next = CopyStateLocked();
  std::erase_if(next->records, [&](const StoredRecord& r) { return r.id == id; });
  return CommitLocked(std::move(next)) == SAR_OK ? kControlStatusOk : kControlStatusWriteFailed;
}

uint32_t VirtualKey::ControlClearWbfLocked() {
  auto next = CopyStateLocked();
  const size_t before = next->records.size();
  std::erase_if(next->records, [](const StoredRecord& r) { return r.attr & FP_ATTR_WBF; });
  if (next->records.size() == before) return kControlStatusOk;
  return CommitLocked(std::move(next)) == SAR_OK ? kControlStatusOk : kControlStatusWriteFailed;
}

uint32_t VirtualKey::ControlUnit(const ControlFrame& in, ControlFrame* out, bool userState) {
  out->fill(0);
  WriteU32(out, 0, kControlHeader);
  const uint8_t command = in[9];
  const uint8_t parameter = in[10];
  uint32_t status = kControlStatusOk;
  std::lock_guard lock(mutex_);
  if (!WellFormed(in)) {
    status = kControlStatusBadHeader;
  } else if ((command == kControlDeleteOne || command == kControlClearWbf) && !userState) {
    status = SAR_USER_NOT_LOGGED_IN;
  } else if (command == kControlDeleteOne) {
    status = ControlDeleteOneLocked(parameter);
  } else if (command == kControlEnrollInfo) {
    if (parameter != 0x01) {
      status = kControlStatusBadParam;
    } else {
      WriteU16(out, kDataOffset, state_->enrollCount);
      WriteU16(out, kDataOffset + 2, kMaxRecordCount);
      WriteU16(out, kDataOffset + 4, state_->captureCount);
    }
  } else if (command == kControlListIds) {
    if (parameter != 0x01) {
      status = kControlStatusBadParam;
    } else {
      size_t offset = kDataOffset;
      for (const StoredRecord& r : state_->records) {
        (*out)[offset] = static_cast<uint8_t>(r.id);
        std::memcpy(out->data() + offset + 1, r.name.data(),
                    std::min<size_t>(r.name.size(), kListEntryBytes - 1));
        offset += kListEntryBytes;
      }
      (*out)[4] = static_cast<uint8_t>(state_->records.size() & 0x0F);
    }
  } else if (command == kControlClearWbf) {
    status = parameter == 0x00 ? ControlClearWbfLocked() : kControlStatusBadParam;
  } else {
    status = kControlStatusBadCommand;
  }
  WriteU32(out, kStatusOffset, status);
  return kWinBioOk;
}

}  // namespace vkey
