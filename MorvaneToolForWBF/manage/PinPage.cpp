// The PIN page: local checks first (confirmation, difference, characters), then the
// key decides; the first successful change ends first use and runs the key-pair check.
#include "MorvaneToolForWBF/manage/PinPage.h"

#include "MorvaneToolForWBF/core/FactoryPin.h"
#include "MorvaneToolForWBF/core/PinChange.h"
#include "MorvaneToolForWBF/manage/SessionFrontEnd.h"
#include "MorvaneToolForWBF/texts/Texts.h"
#include "platform/base/Language.h"
#include "platform/toolkit/Edit.h"

using namespace toolkit;

PinPage::PinPage(ManageSession& owner, KeyPairPage& checkedKeyPage)
    : shared(owner), session(owner.Session()), keyPage(checkedKeyPage) {}

bool PinPage::StartFirstUseIfDefault() {
  if (session->IsConnected()) {
    bool isDefault = false;
    if (session->GetPINInfo(isDefault) == 0) pinIsDefault = isDefault;
  }
  if (!pinIsDefault) return false;
  auto* pinOption = dynamic_cast<COptionUI*>(shared.Find(L"pinOption"));
  if (pinOption == nullptr) return true;
  pinOption->Selected(true, true);
  if (CControlUI* oldPin = shared.Find(L"pinOldEdit")) {
    oldPin->SetText(core::ReadFactoryPinSetting());
    oldPin->SetEnabled(false);
  }
  if (CControlUI* tips = shared.Find(L"changePINTips")) {
    tips->SetText(texts::FirstUsePinTip());
    if (g_isEnglish) tips->SetFont(1);
  }
  return true;
}

void PinPage::ChangeUserPin() {
  auto* oldEdit = dynamic_cast<CEditUI*>(shared.Find(L"pinOldEdit"));
  auto* newEdit = dynamic_cast<CEditUI*>(shared.Find(L"pinNewEdit"));
  auto* confirmEdit = dynamic_cast<CEditUI*>(shared.Find(L"pinConfirmEdit"));
  if (oldEdit == nullptr || newEdit == nullptr || confirmEdit == nullptr) return;
  const secrets::SecretWString oldPin = oldEdit->GetSecretText();
  const secrets::SecretWString newPin = newEdit->GetSecretText();
  const secrets::SecretWString confirm = confirmEdit->GetSecretText();

  SessionFrontEnd frontEnd(shared);
  const core::PinChangeResult result = core::ChangePin(*session, frontEnd, oldPin, newPin, confirm);
  if (result.end == core::PinChangeEnd::RefusedHere) {
    shared.Info(result.text);
    newEdit->SetText(L"");
    confirmEdit->SetText(L"");
    return;
  }
  if (result.end != core::PinChangeEnd::Changed) {
    if (!result.text.empty()) shared.Info(result.text);
    return;
  }

  shared.Info(result.text);
  // The box ran a nested loop: look the fields up again before touching them.
  for (const wchar_t* field : {L"pinOldEdit", L"pinNewEdit", L"pinConfirmEdit"}) {
    if (CControlUI* edit = shared.Find(field)) edit->SetText(L"");
  }
  if (pinIsDefault) {
    pinIsDefault = false;
    // The key-pair check disconnects; it needs the connection made above.
    if (!session->IsConnected()) session->Connect();
    keyPage.CheckKeyPair();
    if (CControlUI* tips = shared.Find(L"changePINTips")) tips->SetText(texts::NormalPinTip());
    if (CControlUI* edit = shared.Find(L"pinOldEdit")) edit->SetEnabled(true);
  }
  session->Disconnect();
}
