// Routing of the management window: control events, the page gating that enforces the
// set-up order (PIN, then key pair, then fingerprints), page selection, the F-keys and
// Ctrl+Shift chords, and Enter and Escape.
#include "MorvaneToolForWBF/MorvaneWin.h"
#include "MorvaneToolForWBF/texts/Texts.h"
#include "MorvaneToolForWBF/ui/MenuUI.h"

using namespace toolkit;

namespace {

constexpr const wchar_t* kPageOptions[] = {L"fpWBFOption", L"fpCryptoOption", L"pinOption",
                                           L"keyOption"};

}  // namespace

ui::KeyChordState& CMorvaneWin::KeyChord() {
  static ui::KeyChordState state;
  return state;
}

void CMorvaneWin::Notify(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  const std::wstring name = sender != nullptr ? sender->GetName() : std::wstring();
  if (msg.sType == DUI_MSGTYPE_CLICK) {
    if (name == L"keyCreateBtn") return keyPairPage.GenerateOrRecoverKeyPair(true);
    if (name == L"keyRecoverBtn") {
      keyPairPage.GenerateOrRecoverKeyPair(false);
      return keyPairPage.RecoverFollowUpCheck();
    }
    if (name == L"pinChangeMyBtn") return pinPage.ChangeUserPin();
    if (name == L"fpCryptoAddBtn") return cryptoPage.StartFPEnrol(FP_ATTR_CRYPTO);
    // The common start of an enrolment is the encryption page's; it hands a login
    // enrolment to the system-login page.
    if (name == L"fpWbfAddBtn") return cryptoPage.StartFPEnrol(FP_ATTR_WBF);
    if (name == L"fpWbfClearBtn") return wbfPage.ClearAllWbfFingerprints();
    if (name == L"closebtn") {
      StopWorkersAndClose(kCloseByButton);
    } else if (name == L"fpItemDeleteBtn") {
      return cryptoPage.OnFPDeleteClick(sender);
    } else if (name == L"fpItemWBFCheckBox") {
      wbfPage.OnFPWbfCheckClicked();
    }
  } else if (msg.sType == DUI_MSGTYPE_RBTN_RICHEDIT) {
    if (sender != nullptr && name == L"keyMnemonicRichEdit") {
      CMenuUI::Open(this, GetCursorPos());
      return;
    }
  } else if (msg.sType == DUI_MSGTYPE_ITEMCLICK) {
    if (name == L"copyConEle") keyPairPage.CopyMnemonic();
    if (name == L"pasteConEle") keyPairPage.PasteMnemonic();
  } else if (msg.sType == DUI_MSGTYPE_SELECTCHANGED) {
    if (SameNameNoCase(name, L"fpItemCryptCheckBox"))
      return cryptoPage.OnFPCryptCheckChanged(sender);
    if (SameNameNoCase(name, L"fpItemWBFCheckBox")) return wbfPage.OnFPWbfCheckChanged(sender);
    for (const wchar_t* option : kPageOptions) {
      if (SameNameNoCase(name, option)) return OnPageOptionSelected(sender);
    }
  }
  CMyDlgWin::Notify(msg);
}

void CMorvaneWin::OnPageOptionSelected(CControlUI* sender) {
  const std::wstring name = sender->GetName();
  auto* tab = dynamic_cast<CTabLayoutUI*>(m_pm.FindControl(L"mainTab"));
  if (tab == nullptr) return;
  // SelectPage shows the new page before the gating runs; the page left is its own.
  const int leaving = pageLeftBySelect >= 0 ? pageLeftBySelect : tab->GetCurSel();
  pageLeftBySelect = -1;
  auto* keyOption = dynamic_cast<COptionUI*>(m_pm.FindControl(L"keyOption"));
  auto* pinOption = dynamic_cast<COptionUI*>(m_pm.FindControl(L"pinOption"));

  // Leaving a fingerprint page stops its enrolment; the worker sends the key's stop
  // itself when it sees the flag, so the session stays on one thread.
  if ((leaving == PAGE_WBF || leaving == PAGE_CRYPTO) && shared.Worker().Running())
    shared.CancelEnrolment();

  enum class Redirect { None, ToPin, ToKey } redirect = Redirect::None;
  int page = -1;
  if (SameNameNoCase(name, L"pinOption")) {
    page = PAGE_PIN;
  } else if (pinPage.PinIsDefault()) {
    redirect = Redirect::ToPin;
  } else if (SameNameNoCase(name, L"keyOption")) {
    page = PAGE_KEY;
  } else if (!keyPairPage.KeyPairPresent()) {
    redirect = Redirect::ToKey;
  } else {
    page = SameNameNoCase(name, L"fpCryptoOption") ? PAGE_CRYPTO : PAGE_WBF;
  }

  if (page >= 0) {
    tab->SelectItem(page);
    return;
  }
  if (redirect == Redirect::ToPin) {
    if (pinOption != nullptr) pinOption->Selected(true, true);
    shared.Info(texts::PleaseGeneratePin());
  } else {
    if (keyOption != nullptr) keyOption->Selected(true, true);
    shared.Info(texts::PleaseMakeKeyPair());
  }
}

void CMorvaneWin::SelectPage(ManagePage page) {
  auto* tab = dynamic_cast<CTabLayoutUI*>(m_pm.FindControl(L"mainTab"));
  if (tab == nullptr || page < PAGE_WBF || page > PAGE_KEY) return;
  auto* option = dynamic_cast<COptionUI*>(m_pm.FindControl(kPageOptions[page]));
  if (option == nullptr) return;
  pageLeftBySelect = tab->GetCurSel();
  tab->SelectItem(page);
  option->Selected(true, true);
  pageLeftBySelect = -1;
}

void CMorvaneWin::FocusIfVisible(const wchar_t* control) {
  CControlUI* found = m_pm.FindControl(control);
  if (found != nullptr && found->IsVisible()) found->SetFocus();
}

void CMorvaneWin::OnChordKey(WPARAM key) {
  switch (key) {
    case 'G':
      keyPairPage.GenerateOrRecoverKeyPair(true);
      break;
    case 'R':
      keyPairPage.GenerateOrRecoverKeyPair(false);
      break;
    case 'E':
      keyPairPage.FocusMnemonic();
      break;
    case 'O':
      FocusIfVisible(L"pinOldEdit");
      break;
    case 'N':
      FocusIfVisible(L"pinNewEdit");
      break;
    case 'M':
      FocusIfVisible(L"pinConfirmEdit");
      break;
    case 'A':
      cryptoPage.StartFPEnrol(FP_ATTR_CRYPTO);
      break;
    case 'Z':
      keyPairPage.ReplaceMnemonicWithClipboard();
      break;
    default:
      break;
  }
}

LRESULT CMorvaneWin::ResponseDefaultKeyEvent(WPARAM wParam) {
  if (wParam == VK_ESCAPE) {
    if (m_pm.GetFocus() == nullptr) StopWorkersAndClose(kCloseByEscape);
    return 1;
  }
  if (wParam == VK_RETURN && CurrentPage() == PAGE_PIN) pinPage.ChangeUserPin();
  return CMyDlgWin::ResponseDefaultKeyEvent(wParam);
}
