/*
 * Changes the user PIN in stages, each able to end the task: local checks, the front end's busy
 * check, the connection, then the key's answer. The session is not touched until the first two
 * have passed.
 */
#include "MorvaneToolForWBF/core/PinChange.h"

#include "MorvaneToolForWBF/core/PinRules.h"
#include "MorvaneToolForWBF/texts/Texts.h"
#include "common/Dev/device.h"

namespace core {

PinChangeResult ChangePin(CFPDev& session, TaskFrontEnd& frontEnd, std::wstring_view oldPin,
                          std::wstring_view newPin, std::wstring_view confirm) {
  if (const wchar_t* refusal = CheckNewPin(oldPin, newPin, confirm))
    return {PinChangeEnd::RefusedHere, refusal};
  // No disconnect here, since another task may be using the session and would lose its connection.
  if (!frontEnd.SessionFree()) return {PinChangeEnd::NotStarted, {}};
  if (!frontEnd.Connect()) {
    session.Disconnect();
    return {PinChangeEnd::NotStarted, {}};
  }
  ULONG retries = 0;
  const std::uint32_t rc = session.ChangePIN(oldPin, newPin, retries);
  // The key fills `retries`, which matters only for the text of a wrong old PIN.
  if (rc != SAR_OK) {
    session.Disconnect();
    return {PinChangeEnd::RefusedByKey, PinChangeFailureText(rc, retries)};
  }
  return {PinChangeEnd::Changed, texts::PinUpdated()};
}

}  // namespace core
