// What a task of the core asks of the front end that runs it (the window's pages or the
// command line): the moments where a person or the session's owner has a say. Each
// answer false means the front end has already told the person why.
#pragma once

namespace core {

class TaskFrontEnd {
 public:
  virtual ~TaskFrontEnd() = default;
  /// The session may be used now (no enrolment holds it).
  virtual bool SessionFree() { return true; }
  /// The session is connected to a key.
  virtual bool Connect() = 0;
  /// The key's owner proved themselves.
  virtual bool Authenticate() = 0;
};

}  // namespace core
