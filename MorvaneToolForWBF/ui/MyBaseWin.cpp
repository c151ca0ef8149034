#include "MorvaneToolForWBF/ui/MyBaseWin.h"

#include <algorithm>

#include "MorvaneToolForWBF/ui/MyButton.h"
#include "MorvaneToolForWBF/ui/MyRichEditUI.h"
#include "platform/system/DeviceNotify.h"

using namespace toolkit;

bool SameNameNoCase(const std::wstring& a, const std::wstring& b) {
  auto lower = [](wchar_t c) { return (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [&](wchar_t x, wchar_t y) { return lower(x) == lower(y); });
}

void AttachDialogShadow(CWndShadow& shadow, HWND window) {
  shadow.Create(window);
  shadow.SetSize(2);
  shadow.SetSharpness(5);
  shadow.SetDarkness(200);
  shadow.SetPosition(0, 0);
}

CMyBaseWin::CMyBaseWin() = default;
CMyBaseWin::~CMyBaseWin() = default;

void CMyBaseWin::InitWindow() {
  AttachShadow();
}

void CMyBaseWin::AttachShadow() {
  AttachDialogShadow(m_shadow, GetHWND());
}

LRESULT CMyBaseWin::ResponseDefaultKeyEvent(WPARAM wParam) {
  CControlUI* focus = m_pm.GetFocus();
  if (wParam == VK_ESCAPE) {
    if (focus == nullptr || !SameNameNoCase(focus->GetClass(), L"Edit")) {
      Close(IDCANCEL);
    } else if (CControlUI* parent = focus->GetParent()) {
      // Leaves the field: the window stays open, the next Escape closes it.
      focus->SetVisible(false);
      parent->SetFocus();
      focus->SetVisible(true);
    }
    return 1;
  }
  if (wParam == VK_RETURN && focus != nullptr && SameNameNoCase(focus->GetClass(), L"Button")) {
    const std::wstring& name = focus->GetName();
    if (SameNameNoCase(name, L"btncancel")) {
      Close(IDCANCEL);
      return 1;
    }
    // Enter never works a caption button.
    for (const wchar_t* caption : {L"minbtn", L"maxbtn", L"closebtn", L"restorebtn"}) {
      if (SameNameNoCase(name, caption)) return 1;
    }
  }
  return WindowImplBase::ResponseDefaultKeyEvent(wParam);
}

void CMyBaseWin::Notify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_CLICK && msg.pSender != nullptr) {
    const std::wstring& name = msg.pSender->GetName();
    if (name == L"btnok") {
      ShowWindow(false);
      Close(IDOK);
      return;
    }
    if (name == L"btncancel" || name == L"closebtn") {
      ShowWindow(false);
      Close(IDCANCEL);
      return;
    }
  }
  WindowImplBase::Notify(msg);
}

CControlUI* CMyBaseWin::CreateControl(const std::wstring& className) {
  if (SameNameNoCase(className, L"MyButton")) return new CMyButton;
  if (SameNameNoCase(className, L"MyRichEdit")) return new CMyRichEditUI;
  return nullptr;
}

void CMyBaseWin::RegisterForKeyNotifications() {
  platform::DEV_BROADCAST_DEVICEINTERFACE_W filter{};
  filter.dbcc_size = sizeof filter;  // 32 bytes
  filter.dbcc_devicetype = platform::DBT_DEVTYP_DEVICEINTERFACE;
  filter.dbcc_classguid = platform::kKeyInterfaceClass;
  void* recipient = static_cast<toolkit::WindowImplBase*>(this);
  platform::HDEVNOTIFY handle = platform::RegisterDeviceNotificationW(
      recipient, &filter, platform::DEVICE_NOTIFY_WINDOW_HANDLE);
  if (handle == nullptr) return;
  m_deviceNotification = DeviceNotificationHandle(handle, [](void* registration) {
    platform::UnregisterDeviceNotification(static_cast<platform::HDEVNOTIFY>(registration));
  });
}
