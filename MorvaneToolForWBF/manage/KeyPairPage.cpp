// The key-pair page: generate the SM2 key pair with a new mnemonic (shown, and put on
// the clipboard for a minute as a secret), or recover it from typed words; both destroy
// an earlier key pair, so the page asks first when one is present and authenticates
// right before acting.
#include "MorvaneToolForWBF/MorvaneWin.h"
#include "MorvaneToolForWBF/core/MnemonicRules.h"
#include "MorvaneToolForWBF/core/Texts.h"
#include "MorvaneToolForWBF/ui/MsgWin.h"
#include "MorvaneToolForWBF/ui/MyRichEditUI.h"
#include "MorvaneToolForWBF/ui/SecretClipboard.h"
#include "common/Dev/DevErrorText.h"

using namespace toolkit;

namespace {

constexpr std::uint32_t kNoKeyPair = 0x0A00001B;  // SAR_KEYNOTFOUNTERR
constexpr DWORD kTypedTextColor = 0xFF3C4652;

ECCPUBLICKEYBLOB FreshBlob() {
  ECCPUBLICKEYBLOB blob{};
  blob.BitLen = 256;
  return blob;
}

// The box's text with its line breaks as carriage returns, the form the key expects.
std::wstring MnemonicBoxText(const CRichEditUI* box) {
  std::wstring text = box != nullptr ? box->GetText() : L"";
  for (wchar_t& c : text) {
    if (c == L'\n' || c == L'\u2029') c = L'\r';
  }
  return text;
}

}  // namespace

void CMorvaneWin::GenerateOrRecoverKeyPair(bool generate) {
  if (keyPairPresent) {
    const UINT answer = ShowQuestionBox(
        GetHWND(), generate ? texts::QuestionRegenerate() : texts::QuestionRecover());
    if (answer != IDYES) return;
  }
  if (!SessionFreeForUi()) return;
  if (!ConnectOrTellUser()) {
    session->Disconnect();
    return;
  }

  std::wstring words;
  if (!generate) {
    words = core::TrimTrailingReturns(MnemonicBoxText(mnemonicBox));
    const wchar_t* refusal = core::CheckMnemonic(words);
    if (refusal != nullptr) {
      if (mnemonicBox != nullptr) mnemonicBox->SetText(MnemonicPlaceholder());
      Info(refusal);
      session->Disconnect();
      core::WipeText(words);
      return;
    }
  }

  if (!Authenticate()) {
    session->Disconnect();
    core::WipeText(words);
    return;
  }

  ECCPUBLICKEYBLOB blob = FreshBlob();
  if (generate) {
    std::wstring mnemonic;
    const std::uint32_t rc = session->Mnemonic_GenECCKeyPair(mnemonic, blob);
    if (rc != 0) {
      Info(texts::Format(texts::GenerateFailed(), GetDevErrorText(rc)));
    } else {
      ECCPUBLICKEYBLOB exported{};
      if (session->ExportPublicKey(exported) == kNoKeyPair) {
        Info(texts::Format(texts::NoPublicKey(), GetDevErrorText(kNoKeyPair)));
        keyPairPresent = false;
      } else {
        keyPairPresent = true;
        if (mnemonicBox != nullptr) {
          mnemonicBox->SetTextColor(kTypedTextColor);
          mnemonicBox->SetText(texts::MnemonicLeadIn());
          mnemonicBox->AppendText(mnemonic);
          mnemonicBox->SetSel(0, 0);
        }
        mnemonicClipboard->Offer(mnemonic);
      }
    }
    core::WipeText(mnemonic);
  } else {
    const std::uint32_t rc = session->Mnemonic_RecoverECCKeyPair(words, blob);
    if (rc != 0) {
      Info(texts::Format(texts::RecoverFailed(), GetDevErrorText(rc)));
    } else {
      Info(texts::RecoverSucceeded());
    }
  }
  session->Disconnect();
  core::WipeText(words);
}

void CMorvaneWin::RecoverFollowUpCheck() {
  if (IsWorkerActive()) return;
  if (!session->IsConnected() && session->Connect() != 0) return;
  ECCPUBLICKEYBLOB blob{};
  if (session->ExportPublicKey(blob) != kNoKeyPair) {
    keyPairPresent = true;
    if (mnemonicBox != nullptr) mnemonicBox->SetText(MnemonicPlaceholder());
  }
  session->Disconnect();
}
