// The PIN page: local checks first (confirmation, difference, characters), then the
// key decides; the first successful change ends first use and runs the key-pair check.
#include "MorvaneToolForWBF/MorvaneWin.h"
#include "MorvaneToolForWBF/core/MnemonicRules.h"
#include "MorvaneToolForWBF/core/PinRules.h"
#include "MorvaneToolForWBF/core/Texts.h"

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
  const std::wstring& oldPin = typed.oldPin;
  const std::wstring& newPin = typed.newPin;

  const wchar_t* refusal = core::CheckNewPin(oldPin, newPin, typed.confirm);
  if (refusal != nullptr) {
    Info(refusal);
    newEdit->SetText(L"");
    confirmEdit->SetText(L"");
    return;
  }
  if (!SessionFreeForUi()) return;

  if (!ConnectOrTellUser()) return;
  ULONG retries = 0;
  const std::uint32_t rc = session->ChangePIN(oldPin, newPin, retries);
  if (rc != 0) {
    Info(core::PinChangeFailureText(rc, retries));
    session->Disconnect();
    return;
  }

  Info(texts::PinUpdated());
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
