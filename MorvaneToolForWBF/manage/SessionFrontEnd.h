// The session part of what the core's tasks ask of the pages: the shared session guard,
// the connection and the authentication window. Each page adds its own questions.
#pragma once

#include "MorvaneToolForWBF/core/TaskFrontEnd.h"
#include "MorvaneToolForWBF/manage/ManageSession.h"

class SessionFrontEnd : public virtual core::TaskFrontEnd {
 public:
  explicit SessionFrontEnd(ManageSession& shared) : shared_(shared) {}

  bool SessionFree() override { return shared_.SessionFreeForUi(); }
  bool Connect() override { return shared_.ConnectOrTellUser(); }
  bool Authenticate() override { return shared_.Authenticate(); }

 private:
  ManageSession& shared_;
};
