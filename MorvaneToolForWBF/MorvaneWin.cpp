// The management window: start-up, presence, raw messages and closing.
#include "MorvaneToolForWBF/MorvaneWin.h"

#include <memory>

#include "MorvaneToolForWBF/ui/LayoutChoice.h"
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

CMorvaneWin::CMorvaneWin(bool keyPairPresentAtStart, std::unique_ptr<CFPDev> givenSession)
    : shared(*this, Services(), std::move(givenSession)),
      lists(shared, fpList),
      keyPairPage(shared, keyPairPresentAtStart),
      pinPage(shared, keyPairPage),
      wbfPage(shared, lists),
      cryptoPage(shared, fpList, lists, wbfPage) {}

CMorvaneWin::~CMorvaneWin() {
  // A window destroyed without its close routine still must not leave a worker behind;
  // a waiting login capture is cancelled so that the wait ends. The worker runs for the
  // pages, so it ends before they go.
  if (shared.Worker().HasThread()) shared.StopEnrolmentAndWait();
  // The page would do it too; said here so that the words never outlive the window.
  keyPairPage.WithdrawMnemonic();
}

std::wstring CMorvaneWin::GetSkinFile() {
  return ui::LanguageLayout(L"UIMorvane");
}

void CMorvaneWin::InitWindow() {
  shared.CreateSessionIfMissing();
  CFPDev& session = *shared.Session();
  SetIcon(kIconResourceId);
  keyPairPage.AttachControls();

  // First use: the key still carries its factory PIN. The session stays connected.
  if (!session.IsConnected()) session.Connect();
  if (!pinPage.StartFirstUseIfDefault()) keyPairPage.CheckKeyPair();

  lists.AttachControls();
  lists.UpdateFPList(FPLIST_RELOAD, -1);
}

void CMorvaneWin::OnFirstPaint() {
  // Registered as the other windows are, but no arrival or removal is acted on:
  // presence is tested by each action. Nothing shown depends on it, so the key's daemon
  // is not asked for it before the window is drawn.
  RegisterForKeyNotifications();
}

LRESULT CMorvaneWin::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  if (uMsg == WM_KEYDOWN) {
    bHandled = true;
    const WPARAM chordKey = KeyChord().Feed(wParam, ui::KeyChordState::FunctionKeys::Reset);
    if (wParam >= VK_F1 && wParam <= VK_F4) {
      SelectPage(static_cast<ManagePage>(wParam - VK_F1));  // F1 to F4: the tab's order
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
  if (shared.Worker().HasThread()) shared.StopEnrolmentAndWait();
  shared.Session()->Disconnect();
  Close(code);
}

void CMorvaneWin::ReleaseForExit() {
  if (shared.Worker().HasThread()) shared.StopEnrolmentAndWait();
  if (shared.Session()) shared.Session()->Disconnect();
  keyPairPage.WithdrawMnemonic();
}
