// The key-pair page: generate the SM2 key pair with a new mnemonic (shown, and put on
// the clipboard for a minute as a secret), or recover it from typed words; both destroy
// an earlier key pair, so the page asks first when one is present and authenticates
// right before acting.
#include "MorvaneToolForWBF/manage/KeyPairPage.h"

#include "MorvaneToolForWBF/core/KeyPairTasks.h"
#include "MorvaneToolForWBF/manage/SessionFrontEnd.h"
#include "MorvaneToolForWBF/texts/Texts.h"
#include "MorvaneToolForWBF/ui/MsgWin.h"
#include "MorvaneToolForWBF/ui/MyRichEditUI.h"
#include "MorvaneToolForWBF/ui/SecretClipboard.h"
#include "common/Secrets/Wipe.h"

using namespace toolkit;

namespace {

constexpr DWORD kTypedTextColor = 0xFF3C4652;

}  // namespace

// The page's side of the key-pair tasks.
class KeyPairPage::FrontEnd : public core::KeyPairFrontEnd, public SessionFrontEnd {
 public:
  explicit FrontEnd(KeyPairPage& page) : SessionFrontEnd(page.shared), page_(page) {}

  bool KeyPairPresent() override { return page_.keyPairPresent; }
  bool ConfirmReplacement(const wchar_t* question) override {
    return ShowQuestionBox(page_.shared.Window().GetHWND(), question) == IDYES;
  }
  // The box's text with its line breaks as carriage returns, the form the key expects.
  secrets::SecretWString ReadMnemonic() override {
    if (page_.mnemonicBox == nullptr) return {};
    // The box hands its text over as a plain string; it goes at once.
    std::wstring text = page_.mnemonicBox->GetText();
    secrets::SecretWString words(text);
    secrets::Wipe(text);
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (words[i] == L'\n' || words[i] == L'\u2029') words.data()[i] = L'\r';
    }
    return words;
  }

 private:
  KeyPairPage& page_;
};

KeyPairPage::KeyPairPage(ManageSession& owner, bool keyPairPresentAtStart)
    : shared(owner),
      session(owner.Session()),
      keyPairPresent(keyPairPresentAtStart),
      mnemonicClipboard(std::make_unique<ui::SecretClipboard>()) {}

// The clipboard's own end withdraws the words.
KeyPairPage::~KeyPairPage() = default;

void KeyPairPage::AttachControls() {
  mnemonicBox = dynamic_cast<CRichEditUI*>(shared.Find(L"keyMnemonicRichEdit"));
}

void KeyPairPage::GenerateOrRecoverKeyPair(bool generate) {
  FrontEnd frontEnd(*this);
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
    case core::KeyPairEnd::Done: {
      if (!generate) break;
      keyPairPresent = true;
      // The box and the clipboard take plain strings; this one goes once both have
      // copied it.
      std::wstring shown(result.mnemonic.view());
      if (mnemonicBox != nullptr) {
        mnemonicBox->SetTextColor(kTypedTextColor);
        mnemonicBox->SetText(texts::MnemonicLeadIn());
        mnemonicBox->AppendText(shown);
        mnemonicBox->SetSel(0, 0);
      }
      mnemonicClipboard->Offer(shown);
      secrets::Wipe(shown);
      return;
    }
  }
  shared.Info(result.text);
}

void KeyPairPage::RecoverFollowUpCheck() {
  if (shared.Worker().Active()) return;
  if (!session->IsConnected() && session->Connect() != 0) return;
  if (core::HasKeyPair(*session)) {
    keyPairPresent = true;
    if (mnemonicBox != nullptr) mnemonicBox->SetText(MnemonicPlaceholder());
  }
  session->Disconnect();
}

void KeyPairPage::CheckKeyPair() {
  if (!core::HasKeyPair(*session)) keyPairPresent = false;
  session->Disconnect();
  if (!keyPairPresent && mnemonicBox != nullptr) {
    mnemonicBox->SetText(texts::FirstTimeKeyText());
    if (auto* keyOption = dynamic_cast<COptionUI*>(shared.Find(L"keyOption")))
      keyOption->Selected(true, true);
  }
  if (mnemonicBox != nullptr) {
    mnemonicBox->SetSelAll();
    mnemonicBox->Copy();
  }
}

void KeyPairPage::FocusMnemonic() {
  if (mnemonicBox != nullptr && mnemonicBox->IsVisible()) mnemonicBox->SetFocus();
}

void KeyPairPage::CopyMnemonic() {
  if (mnemonicBox != nullptr) mnemonicBox->Copy();
}

void KeyPairPage::PasteMnemonic() {
  if (mnemonicBox != nullptr) mnemonicBox->Paste();
}

void KeyPairPage::ReplaceMnemonicWithClipboard() {
  if (mnemonicBox != nullptr) {
    mnemonicBox->SetText(L"");
    mnemonicBox->Paste();
  }
}

void KeyPairPage::WithdrawMnemonic() {
  mnemonicClipboard->Withdraw();
}
