// The two modes of the authentication window: switching between them, and the PIN
// check of password mode.
#include <cwchar>

#include "MorvaneToolForWBF/core/Authentication.h"
#include "MorvaneToolForWBF/core/ProveOwner.h"
#include "MorvaneToolForWBF/logon/LogonWin.h"
#include "MorvaneToolForWBF/texts/Texts.h"
#include "common/Dev/DevErrorText.h"
#include "common/Dev/device.h"
#include "common/Secrets/SecretString.h"
#include "platform/toolkit/Button.h"
#include "platform/toolkit/Edit.h"

using namespace toolkit;

void CLogonWin::SwitchLogonMode() {
  CControlUI* modeBtn = m_pm.FindControl(L"pinLogonMyBtn");
  CControlUI* msgText = m_pm.FindControl(L"logonMsgText");
  if (modeBtn == nullptr || msgText == nullptr || m_pPinEdit == nullptr) return;
  const bool wasFingerprintMode = m_pAnimation != nullptr && m_pAnimation->GetOwnVisible();
  m_matchWorker.NextGeneration();

  // The match worker never connects the session, and callers such as deletion and
  // binding authenticate before they connect: without a connection made here, a finger
  // could never be matched. The worker is not running yet, so the UI thread may use the
  // session; the connection stays open for the caller, as the PIN check's does.
  ULONG connectFailure = SAR_OK;
  if (!wasFingerprintMode && m_session != nullptr && !m_session->IsConnected()) {
    connectFailure = m_session->Connect();
    if (connectFailure != SAR_OK) m_session->Disconnect();
  }

  if (wasFingerprintMode) {
    modeBtn->SetEnabled(false);
    m_pVerifyBtn->SetEnabled(false);
    StopMatch();
    modeBtn->SetText(texts::logon::ToFingerprint());
    modeBtn->SetFixedXY(SIZE{100, 200});
    modeBtn->SetEnabled(true);
    m_pVerifyBtn->SetEnabled(true);
  } else {
    modeBtn->SetEnabled(false);
    modeBtn->SetText(texts::logon::ToPassword());
    modeBtn->SetFixedXY(SIZE{100, 210});
    m_pNoticeLabel->SetVisible(false);
    StartMatchWorker();
    modeBtn->SetEnabled(true);
  }
  modeBtn->SetVisible(true);

  m_pPinEdit->SetVisible(wasFingerprintMode);
  m_pPromptLabel->SetVisible(wasFingerprintMode);
  m_pVerifyBtn->SetVisible(wasFingerprintMode);
  if (m_pAnimation != nullptr) m_pAnimation->SetVisible(!wasFingerprintMode);
  msgText->SetVisible(!wasFingerprintMode);

  if (m_pPinEdit->GetOwnVisible()) {
    m_pPinEdit->SetFocus();
  } else if (connectFailure != SAR_OK) {
    msgText->SetTextColor(kErrorColor);
    msgText->SetText(texts::Format(texts::logon::ConnectFailed(), GetDevErrorText(connectFailure)));
  } else {
    msgText->SetTextColor(kPromptColor);
    msgText->SetText(texts::logon::PlaceFinger());
  }
}

void CLogonWin::ShowNotice(const std::wstring& text) {
  m_pNoticeLabel->SetText(text);
  m_pNoticeLabel->SetVisible(true);
}

void CLogonWin::PinLogon() {
  if (m_pPinEdit == nullptr) return;
  core::PinProof proof;
  {
    const secrets::SecretWString pin = m_pPinEdit->GetSecretText();
    proof = core::AttemptPin(*m_session, pin.view());
  }
  switch (proof.end) {
    case core::PinProofEnd::Proven:
      StopMatchAndClose(IDOK);
      return;
    case core::PinProofEnd::BadLength:
      ShowNotice(texts::logon::PinLength());
      m_pPinEdit->SetText(L"");
      m_pPinEdit->SetFocus();
      return;
    case core::PinProofEnd::ConnectFailed:
      ShowNotice(texts::Format(texts::logon::ConnectFailed(), GetDevErrorText(proof.code)));
      return;
    default:
      ShowNotice(core::PinVerifyFailureText(proof.code, proof.triesLeft));
      return;
  }
}
