// Window base classes shared by the program's windows.
//
// CMyBaseWin: skin from the program's embedded zip archive (resource 102), a drop
// shadow, the common Enter/Escape rules, the common clicks ("btnok", "btncancel",
// "closebtn") and the custom layout tags "MyButton" and "MyRichEdit".
#pragma once

#include <memory>
#include <string>

#include "platform/toolkit/WindowImplBase.h"
#include "platform/toolkit/WndShadow.h"

// The resource id of the skin archive every window reads its layout and images from.
inline constexpr int kSkinResourceId = 102;

// A registration for device notifications, released by the function it carries.
using DeviceNotificationHandle = std::unique_ptr<void, void (*)(void*)>;

class CMyBaseWin : public toolkit::WindowImplBase {
 public:
  CMyBaseWin();
  ~CMyBaseWin() override;

  void InitWindow() override;
  std::wstring GetSkinFolder() override { return L"..\\Quellet\\res"; }
  toolkit::LRESULT ResponseDefaultKeyEvent(toolkit::WPARAM wParam) override;
  toolkit::UILIB_RESOURCETYPE GetResourceType() const override {
    return toolkit::UILIB_ZIPRESOURCE;
  }
  int GetResourceID() const override { return kSkinResourceId; }
  void Notify(toolkit::TNotifyUI& msg) override;
  toolkit::CControlUI* CreateControl(const std::wstring& className) override;

  toolkit::CWndShadow& Shadow() { return m_shadow; }
  toolkit::CPaintManagerUI& PaintManager() { return m_pm; }

 protected:
  // The dialogs' shadow: 2 pixels, sharpness 5, darkness 200, no offset.
  void AttachShadow();
  // Registers the window for notifications of the key's device-interface class (held
  // in m_deviceNotification); a failure leaves it unregistered.
  void RegisterForKeyNotifications();

  toolkit::CWndShadow m_shadow;
  // Held by windows that watch for the key's removal; released before the shadow.
  DeviceNotificationHandle m_deviceNotification{nullptr, nullptr};
};

// Compares two control or class names, ignoring the case of ASCII letters.
bool SameNameNoCase(const std::wstring& a, const std::wstring& b);

// Attaches the dialogs' shadow to a created window.
void AttachDialogShadow(toolkit::CWndShadow& shadow, toolkit::HWND window);
