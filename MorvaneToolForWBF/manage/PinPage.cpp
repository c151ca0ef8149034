// The PIN page: local checks first (confirmation, difference, characters), then the
// key decides; the first successful change ends first use and runs the key-pair check.
#include "MorvaneToolForWBF/core/MnemonicRules.h"
#include "MorvaneToolForWBF/core/PinChange.h"
#include "MorvaneToolForWBF/manage/PageFrontEnd.h"
#include "MorvaneToolForWBF/texts/Texts.h"

using namespace toolkit;

namespace {

// The PINs read from the fields, wiped on every way out of the change.
struct TypedPins {
  std::wstring oldPin;
  std::wstring newPin;
  std::wstring confirm;
  ~TypedPins() {
    core::WipeText(oldPin);
    core::WipeText(newPin);
    core::WipeText(confirm);
  }
};

}  // namespace

void CMorvaneWin::ChangeUserPin() {
  CControlUI* oldEdit = m_pm.FindControl(L"pinOldEdit");
  CControlUI* newEdit = m_pm.FindControl(L"pinNewEdit");
  CControlUI* confirmEdit = m_pm.FindControl(L"pinConfirmEdit");
  if (oldEdit == nullptr || newEdit == nullptr || confirmEdit == nullptr) return;
  TypedPins typed{oldEdit->GetText(), newEdit->GetText(), confirmEdit->GetText()};

  PageFrontEnd frontEnd(*this);
  const core::PinChangeResult result =
      core::ChangePin(*session, frontEnd, typed.oldPin, typed.newPin, typed.confirm);
  if (result.end == core::PinChangeEnd::RefusedHere) {
    Info(result.text);
    newEdit->SetText(L"");
    confirmEdit->SetText(L"");
    return;
  }
  if (result.end != core::PinChangeEnd::Changed) {
    if (!result.text.empty()) Info(result.text);
    return;
  }

  Info(result.text);
  // The box ran a nested loop: look the fields up again before touching them.
  for (const wchar_t* field : {L"pinOldEdit", L"pinNewEdit", L"pinConfirmEdit"}) {
    if (CControlUI* edit = m_pm.FindControl(field)) edit->SetText(L"");
  }
  if (pinIsDefault) {
    pinIsDefault = false;
    // The key-pair check disconnects; it needs the connection made above.
    if (!session->IsConnected()) session->Connect();
    CheckKeyPair();
    if (CControlUI* tips = m_pm.FindControl(L"changePINTips")) tips->SetText(texts::NormalPinTip());
    if (CControlUI* edit = m_pm.FindControl(L"pinOldEdit")) edit->SetEnabled(true);
  }
  session->Disconnect();
}
