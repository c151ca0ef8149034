// Internal: open sessions by handle. A handle is only a number looked up here, so a
// stale or made-up one is simply not found.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/winbio/WinBioTypes.h"

namespace winbio {

struct Session {
  explicit Session(WINBIO_SESSION_HANDLE h) : handle(h) {}
  const WINBIO_SESSION_HANDLE handle;
  std::atomic<bool> closed{false};

  std::mutex mutex;               // guards the enrolment fields
  WINBIO_UNIT_ID enrollUnit = 0;  // 0: no enrolment open
  std::string enrollSerial;
  // Set by a cancel; the next (or the waiting) capture ends as cancelled.
  bool cancelPending = false;

  WINBIO_UNIT_ID lockedUnit = 0;  // guarded by the unit locks' mutex
};

class SessionTable {
 public:
  std::shared_ptr<Session> open();
  std::shared_ptr<Session> find(WINBIO_SESSION_HANDLE handle);
  // Takes the session out of the table; later lookups of its handle fail.
  std::shared_ptr<Session> remove(WINBIO_SESSION_HANDLE handle);
};

SessionTable& Sessions();

// Discards an enrolment the session still has open (a capture waiting in it ends as
// cancelled). Used when the session closes.
void AbandonEnrolment(Session& session);

}  // namespace winbio
