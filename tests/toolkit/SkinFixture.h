// Skins for tests: zip archives built in memory and registered as resources, and a
// window class that records what the toolkit hands it.
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include <QImage>

#include "platform/toolkit/TestHooks.h"
#include "platform/toolkit/Toolkit.h"

namespace toolkit::test {

// Builds a zip (entries deflated unless `stored`; stored ones start at a multiple of
// `alignment` in the archive) and returns its bytes.
std::vector<unsigned char> MakeZip(const std::map<std::string, std::string>& entries,
                                   bool stored = false, size_t alignment = 1);
// Registers a zip of these entries as "ZIPRES"/id for the rest of the run; returns the
// registered bytes.
std::span<const unsigned char> RegisterSkin(int id,
                                            const std::map<std::string, std::string>& entries,
                                            bool stored = false, size_t alignment = 1);
// PNG bytes of a picture split into vertical cells of the given colours.
std::string MakePng(int width, int height, const std::vector<QRgb>& cellColours);

// A window over a registered skin that records messages, notifications and default
// keys. Handlers can be replaced per test.
class RecordingWindow : public WindowImplBase {
 public:
  RecordingWindow(int skinId, std::wstring layout)
      : m_skinId(skinId), m_layout(std::move(layout)) {}

  std::wstring GetWindowClassName() const override { return L"TestWindow"; }
  std::wstring GetSkinFile() override { return m_layout; }
  UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
  int GetResourceID() const override { return m_skinId; }

  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override {
    messages.push_back({msg, wParam});
    if (onMessage) return onMessage(msg, wParam, lParam, handled);
    return 0;
  }
  LRESULT ResponseDefaultKeyEvent(WPARAM key) override {
    defaultKeys.push_back(key);
    return defaultKeyResult;
  }
  void Notify(TNotifyUI& msg) override {
    notes.push_back(msg.sType + L":" + (msg.pSender ? msg.pSender->GetName() : L""));
    if (onNotify) onNotify(msg);
  }
  void InitWindow() override {
    if (onInit) onInit();
  }
  void OnFirstPaint() override {
    if (onFirstPaint) onFirstPaint();
  }
  CControlUI* CreateControl(const std::wstring& name) override {
    return onCreate ? onCreate(name) : nullptr;
  }
  // Key-downs (WM_KEYDOWN) the window saw, in order.
  std::vector<WPARAM> KeyDowns() const;
  CPaintManagerUI& Manager() { return m_pm; }

  struct Message {
    UINT msg;
    WPARAM wParam;
  };
  std::vector<Message> messages;
  std::vector<WPARAM> defaultKeys;
  std::vector<std::wstring> notes;
  LRESULT defaultKeyResult = 0;
  std::function<LRESULT(UINT, WPARAM, LPARAM, bool&)> onMessage;
  std::function<void(TNotifyUI&)> onNotify;
  std::function<CControlUI*(const std::wstring&)> onCreate;
  std::function<void()> onInit;
  std::function<void()> onFirstPaint;

 private:
  int m_skinId;
  std::wstring m_layout;
};

// Creates a window of the layout and shows it (not modal), away from the pointer.
std::unique_ptr<RecordingWindow> OpenWindow(int skinId, const std::wstring& layout);

}  // namespace toolkit::test
