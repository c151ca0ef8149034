// The management window: start-up, the key-pair check, raw messages and closing.
#include "MorvaneToolForWBF/MorvaneWin.h"

#include <memory>

#include "MorvaneToolForWBF/core/FactoryPin.h"
#include "MorvaneToolForWBF/core/KeyPairTasks.h"
#include "MorvaneToolForWBF/texts/Texts.h"
#include "MorvaneToolForWBF/ui/LayoutChoice.h"
#include "MorvaneToolForWBF/ui/MsgWin.h"
#include "MorvaneToolForWBF/ui/SecretClipboard.h"
#include "common/Dev/DevErrorText.h"
#include "platform/base/Language.h"
#include "platform/system/DeviceNotify.h"

using namespace toolkit;

namespace {

constexpr int kIconResourceId = 101;

ManageServices& ServicesSlot() {
  static ManageServices services;
  return services;
}

}  // namespace

void CMorvaneWin::SetServices(ManageServices services) {
  ServicesSlot() = std::move(services);
}

const ManageServices& CMorvaneWin::Services() {
  return ServicesSlot();
}

bool CMorvaneWin::Authenticate() {
  const auto& authenticate = Services().authenticate;
  return authenticate ? authenticate(this, session.get()) : false;
}

CMorvaneWin::CMorvaneWin(bool keyPairPresentAtStart, std::unique_ptr<CFPDev> givenSession)
    : keyPairPresent(keyPairPresentAtStart),
      session(std::move(givenSession)),
      mnemonicClipboard(std::make_unique<ui::SecretClipboard>()) {}

CMorvaneWin::~CMorvaneWin() {
  // A window destroyed without its close routine still must not leave a worker behind;
  // a waiting login capture is cancelled so that the wait ends.
  if (worker.HasThread()) StopEnrolmentAndWait();
  // The member would do it too; said here so that the words never outlive the window.
  mnemonicClipboard->Withdraw();
}

std::wstring CMorvaneWin::GetSkinFile() {
  return ui::LanguageLayout(L"UIMorvane");
}

void CMorvaneWin::InitWindow() {
  if (!session) session = std::make_unique<CFPDev>();
  // Registered as the other windows are, but no arrival or removal is acted on:
  // presence is tested by each action.
  RegisterForKeyNotifications();
  SetIcon(kIconResourceId);
  mnemonicBox = dynamic_cast<CRichEditUI*>(m_pm.FindControl(L"keyMnemonicRichEdit"));

  // First use: the key still carries its factory PIN. The session stays connected.
  if (!session->IsConnected()) session->Connect();
  if (session->IsConnected()) {
    bool isDefault = false;
    if (session->GetPINInfo(isDefault) == 0) pinIsDefault = isDefault;
  }

  auto* pinOption = dynamic_cast<COptionUI*>(m_pm.FindControl(L"pinOption"));
  if (pinIsDefault && pinOption != nullptr) {
    pinOption->Selected(true, true);
    if (CControlUI* oldPin = m_pm.FindControl(L"pinOldEdit")) {
      oldPin->SetText(core::ReadFactoryPinSetting());
      oldPin->SetEnabled(false);
    }
    if (CControlUI* tips = m_pm.FindControl(L"changePINTips")) {
      tips->SetText(texts::FirstUsePinTip());
      if (g_isEnglish) tips->SetFont(1);
    }
  } else if (!pinIsDefault) {
    CheckKeyPair();
  }

  wbfList = dynamic_cast<CListUI*>(m_pm.FindControl(L"fpWBFList"));
  cryptoList = dynamic_cast<CListUI*>(m_pm.FindControl(L"fpCryptoList"));

  // The row file's font and window settings are merged into this window (no resizing
  // from the border, the wider caption band), as building a row with it would.
  if (const LayoutDocument* layout = RowLayout())
    CDialogBuilder::MergeWindowSettings(*layout, &m_pm);

  UpdateFPList(FPLIST_RELOAD, -1);
}

void CMorvaneWin::CheckKeyPair() {
  if (!core::HasKeyPair(*session)) keyPairPresent = false;
  session->Disconnect();
  if (!keyPairPresent && mnemonicBox != nullptr) {
    mnemonicBox->SetText(texts::FirstTimeKeyText());
    if (auto* keyOption = dynamic_cast<COptionUI*>(m_pm.FindControl(L"keyOption")))
      keyOption->Selected(true, true);
  }
  if (mnemonicBox != nullptr) {
    mnemonicBox->SetSelAll();
    mnemonicBox->Copy();
  }
}

LRESULT CMorvaneWin::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  if (uMsg == WM_KEYDOWN) {
    bHandled = true;
    const WPARAM chordKey = KeyChord().Feed(wParam, ui::KeyChordState::FunctionKeys::Reset);
    if (wParam >= VK_F1 && wParam <= VK_F4) {
      SelectPage(static_cast<int>(wParam - VK_F1));
    } else if (chordKey != 0) {
      OnChordKey(chordKey);
    }
    return 1;
  }
  if (uMsg == WM_NCLBUTTONDBLCLK) {
    bHandled = true;
    return 0;
  }
  return CMyDlgWin::HandleMessage(uMsg, wParam, lParam, bHandled);
}

void CMorvaneWin::StopWorkersAndClose(UINT code) {
  if (worker.HasThread()) StopEnrolmentAndWait();
  session->Disconnect();
  Close(code);
}

void CMorvaneWin::ReleaseForExit() {
  if (worker.HasThread()) StopEnrolmentAndWait();
  if (session) session->Disconnect();
  mnemonicClipboard->Withdraw();
}

void CMorvaneWin::Info(const std::wstring& text) {
  ShowInfoBox(GetHWND(), texts::InfoCaption(), text);
}

void CMorvaneWin::ConnectFailBox(std::uint32_t code) {
  Info(texts::Format(texts::ConnectFail(), GetDevErrorText(code)));
}

bool CMorvaneWin::ConnectOrTellUser() {
  if (session->IsConnected()) return true;
  const std::uint32_t rc = session->Connect();
  if (rc == 0) return true;
  ConnectFailBox(rc);
  return false;
}
