// One per window: the control tree, the keyboard focus, fonts by id, the window
// attributes of the layout (size, caption band, size box, colours), the skin archive,
// and notification delivery.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QFont>

#include "Control.h"
#include "Events.h"
#include "WinTypes.h"

class QImage;

namespace toolkit {

class SkinArchive;
class WindowHost;

class CPaintManagerUI {
 public:
  CPaintManagerUI();
  ~CPaintManagerUI();
  CPaintManagerUI(const CPaintManagerUI&) = delete;
  CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

  // The window this manager draws into (null before the window exists).
  HWND GetPaintWindow() const { return m_hWnd; }
  CControlUI* GetRoot() const { return m_pRoot; }

  // First control with this name in the window's tree (tree order), or null.
  CControlUI* FindControl(const std::wstring& name) const;
  // First control with this name under `parent` (parent included), or null.
  CControlUI* FindSubControlByName(CControlUI* parent, const std::wstring& name) const;

  // The control with the keyboard focus, or null.
  CControlUI* GetFocus() const { return m_pFocus; }
  // Moves the focus: the old control gets UIEVENT_KILLFOCUS and "killfocus", the new
  // one UIEVENT_SETFOCUS and "setfocus". Null clears the focus.
  void SetFocus(CControlUI* control);
  // Points Qt's keyboard focus at the focused control's editor, or at the window.
  void SyncKeyboardFocus();
  // Moves the focus to the next (or previous) visible, enabled, keyboard control.
  void MoveFocus(bool forward);

  // Font by id; an id the layouts do not declare gives the default font.
  QFont GetFont(int id) const;
  bool HasFont(int id) const;
  void AddFont(int id, const QFont& font, bool isDefault);
  QFont GetDefaultFont() const;
  // The font of that id as controls draw with it (see DrawingFont).
  QFont GetDrawingFont(int id) const;

  // Window attributes from the layout.
  SIZE GetInitSize() const { return m_szInit; }
  void SetInitSize(SIZE size) { m_szInit = size; }
  SIZE GetClientSize() const;
  RECT GetCaptionRect() const { return m_rcCaption; }
  void SetCaptionRect(const RECT& rc) { m_rcCaption = rc; }
  RECT GetSizeBox() const { return m_rcSizeBox; }
  void SetSizeBox(const RECT& rc) { m_rcSizeBox = rc; }
  SIZE GetMinInfo() const { return m_szMin; }
  SIZE GetMaxInfo() const { return m_szMax; }
  SIZE GetRoundCorner() const { return m_szRoundCorner; }
  DWORD GetWindowBkColor() const { return m_dwBkColor; }
  const std::wstring& GetWindowBkImage() const { return m_sBkImage; }
  DWORD GetDefaultFontColor() const { return m_dwDefaultFontColor; }
  DWORD GetDefaultDisabledColor() const { return m_dwDisabledFontColor; }
  bool IsShadowRequested() const { return m_bShowShadow; }
  // Applies one attribute of a layout's Window element. `size` is applied only while
  // the window has no controls yet.
  void SetWindowAttribute(const std::wstring& name, const std::wstring& value);

  // Default attributes per control class ("Default" elements of a layout).
  void AddDefaultAttributeList(const std::wstring& className, const std::wstring& list);
  const std::wstring* GetDefaultAttributeList(const std::wstring& className) const;

  // Skin archive: the zip held in the registered resource (type "ZIPRES", given id).
  // Returns false when the resource is missing or not a readable zip.
  bool OpenSkinResource(int resourceId);
  bool HasSkin() const { return m_skin != nullptr; }
  // Bytes of an entry of the skin archive; false when absent.
  bool ReadSkinFile(const std::wstring& name, std::vector<unsigned char>& out) const;
  // Decoded image by entry name (cached); null image when absent or undecodable.
  const QImage& GetImage(const std::wstring& name) const;

  // Notifications go to every registered receiver, synchronously.
  void AddNotifier(INotifyUI* receiver);
  void RemoveNotifier(INotifyUI* receiver);
  void SendNotify(CControlUI* sender, const std::wstring& type, WPARAM wParam = 0,
                  LPARAM lParam = 0);

  // Program-wide folder that skin folders are joined to; set once.
  static void SetResourcePath(const std::wstring& path);
  static std::wstring GetResourcePath();

  // --- used by the window and the controls ---
  void Init(HWND window, WindowHost* host);
  WindowHost* GetHost() const { return m_pHost; }
  // Installs the root control (taking ownership) and lays it out.
  void AttachRoot(CControlUI* root);
  // Destroys the control tree.
  void DestroyRoot();
  // Layout bookkeeping: changes mark the tree dirty; the layout runs before painting
  // and before positions are read.
  void NeedUpdate();
  void FlushLayout();
  // Destroys a removed control once the current event has been handled.
  void DelayedDestroy(CControlUI* control);
  // Forgets a control that is going away (focus, hot tracking).
  void ReleaseControl(CControlUI* control);
  // Option groups of this window.
  void AddOptionGroup(const std::wstring& group, CControlUI* option);
  void RemoveOptionGroup(const std::wstring& group, CControlUI* option);
  const std::vector<CControlUI*>* GetOptionGroup(const std::wstring& group) const;

 private:
  // The picture as the skin's build decoded it; null when the skin has no such entry.
  QImage DecodedSkinPicture(const std::wstring& name) const;
  void FlushDelayedDestroy();

  HWND m_hWnd = nullptr;
  WindowHost* m_pHost = nullptr;
  CControlUI* m_pRoot = nullptr;
  CControlUI* m_pFocus = nullptr;
  std::map<int, QFont> m_fonts;
  QFont m_defaultFont;
  mutable std::map<int, QFont> m_drawingFonts;
  SIZE m_szInit;
  SIZE m_szMin;
  SIZE m_szMax;
  SIZE m_szRoundCorner;
  RECT m_rcCaption;
  RECT m_rcSizeBox;
  DWORD m_dwBkColor = 0;
  std::wstring m_sBkImage;
  DWORD m_dwDefaultFontColor = 0xFF000000;
  DWORD m_dwDisabledFontColor = 0xFFA7A6AA;
  bool m_bShowShadow = false;
  std::map<std::wstring, std::wstring> m_defaultAttributes;
  std::shared_ptr<SkinArchive> m_skin;
  mutable std::map<std::wstring, QImage> m_images;
  std::vector<INotifyUI*> m_notifiers;
  std::map<std::wstring, std::vector<CControlUI*>> m_optionGroups;
  std::vector<CControlUI*> m_delayedDestroy;
  bool m_bLayoutDirty = false;
  bool m_bLayoutScheduled = false;
  bool m_bInLayout = false;
  std::shared_ptr<bool> m_alive;
};

}  // namespace toolkit
