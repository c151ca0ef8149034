// Base of every skinned window: a frameless top-level window whose content is built
// from a layout file of the skin archive. Subclasses override the virtual operations
// below; the toolkit calls them on the UI thread.
#pragma once

#include <memory>
#include <string>

#include "Control.h"
#include "Events.h"
#include "PaintManager.h"
#include "WinTypes.h"

namespace toolkit {

class WindowHost;
struct WindowState;

class WindowImplBase : public INotifyUI, public IDialogBuilderCallback {
 public:
  WindowImplBase();
  virtual ~WindowImplBase();
  WindowImplBase(const WindowImplBase&) = delete;
  WindowImplBase& operator=(const WindowImplBase&) = delete;

  // --- operations a window overrides ---
  virtual std::wstring GetWindowClassName() const = 0;
  // Raw messages (WM_KEYDOWN, WM_CHAR, WM_KILLFOCUS, WM_NCLBUTTONDBLCLK,
  // WM_DEVICECHANGE, WM_CLOSE with the code in wParam, ...). The toolkit calls it with
  // bHandled false; set it true to keep the toolkit's own handling away.
  virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  // Called once after the window has been closed and hidden; may delete the object.
  virtual void OnFinalMessage(HWND hWnd);
  // Called once the layout has been built, before the window is first shown.
  virtual void InitWindow() {}
  // Called once, from the event loop, after the window's first paint: work that what
  // the window first shows does not need waits here, so it does not hold up the drawing.
  virtual void OnFirstPaint() {}
  virtual std::wstring GetSkinFolder() { return L""; }
  virtual std::wstring GetSkinFile() = 0;
  // Called for every key-down of Enter (VK_RETURN) and Escape (VK_ESCAPE) before the key
  // reaches anything else; nonzero consumes it (a focused edit still receives it).
  virtual LRESULT ResponseDefaultKeyEvent(WPARAM wParam);
  // Called for a key-down arriving at a focused edit, other than Enter, Escape and Tab,
  // with the modifiers held (1 = Ctrl, 2 = Shift, 4 = Alt). True keeps the key, and the
  // text it would type, away from the edit. By default the edit keeps its keys.
  virtual bool FilterFocusedEditKey(WPARAM /*vk*/, int /*modifiers*/) { return false; }
  virtual UILIB_RESOURCETYPE GetResourceType() const { return UILIB_FILE; }
  virtual int GetResourceID() const { return 0; }
  // Notifications of the window's controls. The default turns clicks of "minbtn",
  // "maxbtn" and "restorebtn" into minimise, maximise and restore.
  void Notify(TNotifyUI& msg) override;
  // Layout tags the toolkit does not know; null skips the element.
  CControlUI* CreateControl(const std::wstring& className) override;

  // --- window operations ---
  // Creates the window (hidden) and builds its layout; then InitWindow runs. When the
  // layout cannot be built, an error box is shown and the process ends with exit code 1.
  // The style is kept; its WS_MAXIMIZEBOX bit lets a caption double-click maximise.
  // Every window is frameless; it appears through ShowWindow or ShowModal (WS_VISIBLE
  // alone does not show it). A zero cx/cy takes the layout's size.
  HWND Create(HWND parent, const std::wstring& title, DWORD style, DWORD exStyle, int x = 0,
              int y = 0, int cx = 0, int cy = 0);
  HWND GetHWND() const;
  // Centres the window over its parent (or the screen without one).
  void CenterWindow();
  void ShowWindow(bool show = true, bool takeFocus = true);
  // Shows the window and runs until it is closed, with the parent disabled meanwhile.
  // Returns the close code.
  UINT ShowModal();
  // Asks the window to close with a result code: the request is posted and carried out
  // on the UI thread; requests after the first one are ignored. A worker thread closes
  // its window through a UiPoster, which does not touch the window object.
  void Close(UINT code = IDOK);
  // Runs a message through HandleMessage and then the toolkit (UI thread only).
  LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
  // The same, posted for later; dropped if the window is gone by then. UI thread: a
  // worker posts through a UiPoster, which does not touch the window object.
  void PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);

  bool IsWindowVisible() const;
  bool IsWindowEnabled() const;
  bool IsClosed() const;
  std::wstring GetWindowTitle() const;
  DWORD GetStyle() const { return m_dwStyle; }
  HWND GetParentWindow() const { return m_hParent; }
  // Outer rectangle in screen coordinates.
  RECT GetWindowRect() const;
  // Moves the top-left corner to a screen position; the size is kept.
  void MoveWindowTo(POINT screenPos);
  void Minimize();
  void Maximize();
  void Restore();
  bool IsMaximized() const;
  // Sets the window icon from the program's registered "ICON" resource.
  void SetIcon(int resourceId);

  // Where the mouse cursor is, in screen coordinates.
  static POINT GetCursorPos();

  // The window's Qt widget (for tests and the shadow).
  WindowHost* GetHost() const { return m_pHost; }
  // Liveness shared with posted work: false once the window is closed or destroyed.
  std::shared_ptr<const bool> AliveToken() const { return m_alive; }

  CPaintManagerUI& GetPaintManager() { return m_pm; }

  // --- used by the toolkit ---
  // A key press for the window as a whole (no edit has the keyboard): Enter and Escape
  // go to ResponseDefaultKeyEvent first (nonzero ends there), Tab moves the focus, then
  // HandleMessage(WM_KEYDOWN) and, unless handled, the focused control's key-down; the
  // typed text then goes through HandleMessage(WM_CHAR) to the focused control.
  // `modifiers` holds 1 = Ctrl, 2 = Shift, 4 = Alt; `qtKey` is the Qt key code.
  void DispatchKeyPress(WPARAM vk, int qtKey, int modifiers, const std::wstring& text);
  // A key press arriving at a focused edit: offers Enter and Escape to
  // ResponseDefaultKeyEvent, handles Tab, and offers every other key to
  // FilterFocusedEditKey. True when the edit must not see the key.
  bool PreFilterEditKey(WPARAM vk, int modifiers);
  // A close request arriving on the UI thread (WM_CLOSE with the code).
  void HandleCloseRequest(UINT code);
  void OnCaptionDoubleClick();
  void OnDeactivated();

 protected:
  CPaintManagerUI m_pm;

 private:
  void FinishClose(UINT code);
  LRESULT DefaultHandling(UINT uMsg, WPARAM wParam, LPARAM lParam);

  WindowHost* m_pHost = nullptr;
  HWND m_hParent = nullptr;
  DWORD m_dwStyle = 0;
  DWORD m_dwExStyle = 0;
  std::shared_ptr<bool> m_alive;
  std::shared_ptr<WindowState> m_state;
};

}  // namespace toolkit
