// The key-pair page: generate the SM2 key pair with a new mnemonic (shown and copied to
// the clipboard), or recover it from typed words; both destroy an earlier key pair, so
// the page asks first when one is present and authenticates right before acting.
#include "MorvaneToolForWBF/MorvaneWin.h"
#include "MorvaneToolForWBF/manage/ManageTexts.h"
#include "MorvaneToolForWBF/ui/MsgWin.h"
#include "MorvaneToolForWBF/ui/MyRichEditUI.h"
#include "common/Dev/DevErrorText.h"
#include "platform/system/Utf8.h"

using namespace toolkit;

namespace {

constexpr std::uint32_t kNoKeyPair = 0x0A00001B;  // SAR_KEYNOTFOUNTERR
constexpr DWORD kTypedTextColor = 0xFF3C4652;

// Removes carriage returns from the end while fewer have been removed than remain.
std::wstring TrimTrailingReturns(std::wstring text) {
  size_t removed = 0;
  while (!text.empty() && text.back() == L'\r' && removed < text.size()) {
    text.pop_back();
    ++removed;
  }
  return text;
}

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

// Wipes a mnemonic before its memory is released.
void Wipe(std::wstring& words) {
  volatile wchar_t* p = words.data();
  for (size_t i = 0; i < words.size(); ++i) p[i] = 0;
  words.clear();
}

}  // namespace

bool CMorvaneWin::IsMnemonicWellFormed(const std::wstring& text) {
  if (text.size() <= 10) return false;
  const std::string utf8 = platform::WideToUtf8(text);
  if (utf8.empty()) return false;
  for (unsigned char c : utf8) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && c != ' ' && c != '\r') return false;
  }
  return true;
}

void CMorvaneWin::GenerateOrRecoverKeyPair(bool generate) {
  if (keyPairPresent) {
    const UINT answer = ShowQuestionBox(
        GetHWND(), generate ? texts::QuestionRegenerate() : texts::QuestionRecover());
    if (answer != IDYES) return;
  }
  if (!SessionFreeForUi()) return;
  if (!session->IsConnected()) {
    const std::uint32_t rc = session->Connect();
    if (rc != 0) {
      ConnectFailBox(rc);
      session->Disconnect();
      return;
    }
  }

  std::wstring words;
  if (!generate) {
    words = TrimTrailingReturns(MnemonicBoxText(mnemonicBox));
    const wchar_t* refusal = nullptr;
    if (words.empty()) {
      refusal = texts::MnemonicEmpty();
    } else if (!IsMnemonicWellFormed(words)) {
      refusal = texts::MnemonicMalformed();
    }
    if (refusal != nullptr) {
      if (mnemonicBox != nullptr) mnemonicBox->SetText(MnemonicPlaceholder());
      Info(refusal);
      session->Disconnect();
      Wipe(words);
      return;
    }
  }

  if (!Authenticate()) {
    session->Disconnect();
    Wipe(words);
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
          const long start = mnemonicBox->GetTextLength();
          mnemonicBox->AppendText(mnemonic);
          mnemonicBox->SetSel(start, start + static_cast<long>(mnemonic.size()));
          mnemonicBox->Copy();
          mnemonicBox->SetSel(0, 0);
        }
      }
    }
    Wipe(mnemonic);
  } else {
    const std::uint32_t rc = session->Mnemonic_RecoverECCKeyPair(words, blob);
    if (rc != 0) {
      Info(texts::Format(texts::RecoverFailed(), GetDevErrorText(rc)));
    } else {
      Info(texts::RecoverSucceeded());
    }
  }
  session->Disconnect();
  Wipe(words);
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
