// Changes to one stored fingerprint: deleting it, and binding or unbinding it for
// encryption. The identifier and the record are checked before the owner authenticates.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "MorvaneToolForWBF/core/TaskFrontEnd.h"
#include "common/Dev/device.h"
#include "platform/winbio/WinBioTypes.h"

namespace core {

class FingerprintFrontEnd : public virtual TaskFrontEnd {
 public:
  /// The record with `id` in the list the person acts on, or false.
  virtual bool FindRecord(int id, FP_RECORD& record) = 0;
};

enum class FingerprintChangeEnd {
  RefusedHere,  // invalid identifier or no such record; the key was not asked
  Busy,         // another task holds the session
  NotStarted,   // authentication failed or the session did not connect
  KeyRefused,   // the key (or the sensor) refused the change
  Unchanged,    // the record already was as asked
  Changed,
};

struct FingerprintChangeResult {
  FingerprintChangeEnd end;
  std::wstring text;  // what to tell the person; empty when nothing or already told
};

/// What a binding change asks: the opposite of the record's state, or a given state.
enum class BindChange { Toggle, Bind, Unbind };

/// Deletes record `id` through `deleteOnSensor` (the sensor's own command, which the
/// key's list follows). The session is disconnected after the attempt.
FingerprintChangeResult DeleteFingerprint(CFPDev& session, FingerprintFrontEnd& frontEnd, int id,
                                          const std::function<HRESULT(int)>& deleteOnSensor);

/// Binds or unbinds record `id` for encryption. The session is disconnected after the
/// attempt.
FingerprintChangeResult ChangeFingerprintBinding(CFPDev& session, FingerprintFrontEnd& frontEnd,
                                                 int id, BindChange change);

}  // namespace core
