// The key-pair page: generate the SM2 key pair with a new mnemonic (shown, and put on
// the clipboard for a minute as a secret), or recover it from typed words; both destroy
// an earlier key pair, so the page asks first when one is present and authenticates
// right before acting.
#include "MorvaneToolForWBF/core/KeyPairTasks.h"
#include "MorvaneToolForWBF/manage/PageFrontEnd.h"
#include "MorvaneToolForWBF/texts/Texts.h"
#include "MorvaneToolForWBF/ui/MyRichEditUI.h"
#include "MorvaneToolForWBF/ui/SecretClipboard.h"

using namespace toolkit;

namespace {

constexpr DWORD kTypedTextColor = 0xFF3C4652;

}  // namespace

void CMorvaneWin::GenerateOrRecoverKeyPair(bool generate) {
  PageFrontEnd frontEnd(*this);
  const core::KeyPairResult result = generate ? core::GenerateKeyPair(*session, frontEnd)
                                              : core::RecoverKeyPair(*session, frontEnd);
  switch (result.end) {
    case core::KeyPairEnd::Declined:
    case core::KeyPairEnd::Busy:
    case core::KeyPairEnd::NotStarted:
      return;
    case core::KeyPairEnd::WordsRefused:
      if (mnemonicBox != nullptr) mnemonicBox->SetText(MnemonicPlaceholder());
      break;
    case core::KeyPairEnd::KeyRefused:
      break;
    case core::KeyPairEnd::NoPublicKey:
      keyPairPresent = false;
      break;
    case core::KeyPairEnd::Done:
      if (!generate) break;
      keyPairPresent = true;
      if (mnemonicBox != nullptr) {
        mnemonicBox->SetTextColor(kTypedTextColor);
        mnemonicBox->SetText(texts::MnemonicLeadIn());
        mnemonicBox->AppendText(result.mnemonic);
        mnemonicBox->SetSel(0, 0);
      }
      mnemonicClipboard->Offer(result.mnemonic);
      return;
  }
  Info(result.text);
}

void CMorvaneWin::RecoverFollowUpCheck() {
  if (IsWorkerActive()) return;
  if (!session->IsConnected() && session->Connect() != 0) return;
  if (core::HasKeyPair(*session)) {
    keyPairPresent = true;
    if (mnemonicBox != nullptr) mnemonicBox->SetText(MnemonicPlaceholder());
  }
  session->Disconnect();
}
