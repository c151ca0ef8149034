// The base of every control: name, text, colours, images, border, placement, state and
// events. Each control draws itself into a QWidget of its own ("view"); the view
// follows the control's place in the tree and its computed position.
#pragma once

#include <cstdint>
#include <string>

#include "Events.h"
#include "WinTypes.h"

class QPainter;
class QRect;
class QWidget;

namespace toolkit {

class CPaintManagerUI;
class CContainerUI;

// Text placement flags, combined from the layout's align words.
enum TextStyle : UINT {
  DT_LEFT = 0x0000,
  DT_CENTER = 0x0001,
  DT_RIGHT = 0x0002,
  DT_VCENTER = 0x0004,
  DT_BOTTOM = 0x0008,
  DT_WORDBREAK = 0x0010,
  DT_SINGLELINE = 0x0020,
  DT_TOP = 0x0000,
};

class CControlUI {
  friend class CContainerUI;
  friend class CPaintManagerUI;

 public:
  CControlUI();
  virtual ~CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;

  // Identity. GetClass answers the layout tag's family ("Button", "Edit", ...).
  const std::wstring& GetName() const { return m_sName; }
  void SetName(const std::wstring& name);
  virtual std::wstring GetClass() const { return L"Control"; }

  // Place in the tree.
  CControlUI* GetParent() const { return m_pParent; }
  CPaintManagerUI* GetManager() const { return m_pManager; }
  // Attaches this control (and its children) to a window's manager under a parent.
  virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent);

  // Text and its look.
  virtual std::wstring GetText() const { return m_sText; }
  virtual void SetText(const std::wstring& text);
  std::wstring GetToolTip() const { return m_sToolTip; }
  void SetToolTip(const std::wstring& tip);
  // The name assistive technology reads when the control shows no text of its own; it
  // comes before the tooltip (layout attribute "accname"); empty when unset.
  const std::wstring& GetAccessibleName() const { return m_sAccessibleName; }
  void SetAccessibleName(const std::wstring& name);
  int GetFont() const { return m_iFont; }
  virtual void SetFont(int id);
  DWORD GetTextColor() const { return m_dwTextColor; }
  virtual void SetTextColor(DWORD argb);
  DWORD GetDisabledTextColor() const { return m_dwDisabledTextColor; }
  void SetDisabledTextColor(DWORD argb);
  UINT GetTextStyle() const { return m_uTextStyle; }
  void SetTextStyle(UINT style);
  RECT GetTextPadding() const { return m_rcTextPadding; }
  void SetTextPadding(const RECT& rc);

  // Background and border. Colours are 0xAARRGGBB; 0 means "none".
  DWORD GetBkColor() const { return m_dwBackColor; }
  void SetBkColor(DWORD argb);
  DWORD GetBkColor2() const { return m_dwBackColor2; }
  void SetBkColor2(DWORD argb);
  const std::wstring& GetBkImage() const { return m_sBkImage; }
  // A plain entry name or "file='x.png' source='l,t,r,b' dest='l,t,r,b' corner='...'".
  void SetBkImage(const std::wstring& image);
  const std::wstring& GetForeImage() const { return m_sForeImage; }
  void SetForeImage(const std::wstring& image);
  RECT GetBorderSize() const { return m_rcBorderSize; }
  void SetBorderSize(int width);
  void SetBorderSize(const RECT& widths);
  DWORD GetBorderColor() const { return m_dwBorderColor; }
  void SetBorderColor(DWORD argb);
  DWORD GetFocusBorderColor() const { return m_dwFocusBorderColor; }
  void SetFocusBorderColor(DWORD argb);
  SIZE GetBorderRound() const { return m_cxyBorderRound; }
  void SetBorderRound(SIZE round);

  // State. IsVisible is false when the control or any container above it is hidden,
  // or when it sits on a tab page that is not selected.
  bool IsVisible() const;
  bool GetOwnVisible() const { return m_bVisible; }
  virtual void SetVisible(bool visible = true);
  bool IsEnabled() const { return m_bEnabled; }
  virtual void SetEnabled(bool enabled = true);
  bool IsMouseEnabled() const { return m_bMouseEnabled; }
  void SetMouseEnabled(bool enabled);
  bool IsKeyboardEnabled() const { return m_bKeyboardEnabled; }
  void SetKeyboardEnabled(bool enabled) { m_bKeyboardEnabled = enabled; }
  // Gives this control the window's keyboard focus.
  virtual void SetFocus();
  bool IsFocused() const { return m_bFocused; }

  // Placement. Non-floating controls are placed by their container; a floating one sits
  // at its fixed x,y relative to the container's top-left, with its fixed size.
  RECT GetPos() const;  // in window coordinates, after any pending layout
  bool IsFloat() const { return m_bFloat; }
  void SetFloat(bool floating);
  SIZE GetFixedXY() const { return m_cXY; }
  void SetFixedXY(SIZE xy);
  int GetFixedWidth() const { return m_cxyFixed.cx; }
  void SetFixedWidth(int cx);
  int GetFixedHeight() const { return m_cxyFixed.cy; }
  void SetFixedHeight(int cy);
  int GetMinWidth() const { return m_cxyMin.cx; }
  void SetMinWidth(int cx);
  int GetMaxWidth() const { return m_cxyMax.cx; }
  void SetMaxWidth(int cx);
  int GetMinHeight() const { return m_cxyMin.cy; }
  void SetMinHeight(int cy);
  int GetMaxHeight() const { return m_cxyMax.cy; }
  void SetMaxHeight(int cy);
  RECT GetPadding() const { return m_rcPadding; }
  void SetPadding(const RECT& rc);

  // Data a window may attach to a control.
  const std::wstring& GetUserData() const { return m_sUserData; }
  void SetUserData(const std::wstring& data) { m_sUserData = data; }
  UINT_PTR GetTag() const { return m_pTag; }
  void SetTag(UINT_PTR tag) { m_pTag = tag; }

  // Sets one layout attribute by name; unknown names are ignored.
  virtual void SetAttribute(const std::wstring& name, const std::wstring& value);
  // Sets several attributes given as `name="value" name2="value2"`.
  void ApplyAttributeList(const std::wstring& list);

  // Repaints the control.
  void Invalidate();
  // Asks for the control's own layout (and, for NeedParentUpdate, its container's) to
  // be recomputed before the next paint.
  void NeedUpdate();
  void NeedParentUpdate();

  // Handles one event. Derived controls override it and pass on what they do not use.
  virtual void DoEvent(TEventUI& event);

  // Layout and drawing, used by containers and the manager.
  // Desired size given the space offered; 0 in a dimension means "take what is left".
  virtual SIZE EstimateSize(SIZE available);
  // Places the control at rc (window coordinates).
  virtual void SetPos(const RECT& rc);
  virtual void Paint(QPainter& painter);
  QWidget* GetView() const { return m_pView; }
  // The view has come on screen (itself or with the containers above it).
  virtual void OnViewShown() {}
  // Where the views of this control's children are parented.
  virtual QWidget* GetChildHost() const { return m_pView; }
  // The window position of the child host's top-left corner.
  virtual POINT GetChildOrigin() const { return POINT{m_rcItem.left, m_rcItem.top}; }

 protected:
  // Drawing steps, in order: background colour, background image, state images, text,
  // border. Derived controls change single steps.
  virtual void PaintBkColor(QPainter& painter);
  virtual void PaintBkImage(QPainter& painter);
  virtual void PaintStatusImage(QPainter& painter);
  virtual void PaintText(QPainter& painter);
  virtual void PaintBorder(QPainter& painter);
  // Draws an image attribute into the control's rectangle; false if nothing was drawn.
  bool DrawImage(QPainter& painter, const std::wstring& image);
  // Draws text into the control's text area in the given colour.
  void DrawText(QPainter& painter, const std::wstring& text, DWORD argb);
  // The colour for text in the current state, before any state-specific colour.
  DWORD ResolveTextColor() const;
  // Sends a notification to the control's window.
  void Notify(const std::wstring& type, WPARAM wParam = 0, LPARAM lParam = 0);
  // Rectangle in the control's own view coordinates.
  RECT LocalRect() const;
  // Where an embedded text editor goes: the local rectangle less text padding and
  // border; empty when nothing is left.
  QRect EditorArea() const;
  // Called when the view's Qt visibility needs refreshing.
  virtual void SyncViewVisibility();

  std::wstring m_sName;
  std::wstring m_sText;
  std::wstring m_sToolTip;
  std::wstring m_sAccessibleName;
  std::wstring m_sUserData;
  UINT_PTR m_pTag = 0;
  CPaintManagerUI* m_pManager = nullptr;
  CControlUI* m_pParent = nullptr;
  QWidget* m_pView = nullptr;

  RECT m_rcItem;
  RECT m_rcPadding;
  RECT m_rcTextPadding;
  RECT m_rcBorderSize;
  SIZE m_cXY;
  SIZE m_cxyFixed;
  SIZE m_cxyMin;
  SIZE m_cxyMax{9999, 9999};
  SIZE m_cxyBorderRound;
  bool m_bFloat = false;
  bool m_bVisible = true;
  bool m_bEnabled = true;
  bool m_bMouseEnabled = true;
  bool m_bKeyboardEnabled = true;
  bool m_bFocused = false;

  int m_iFont = -1;
  UINT m_uTextStyle = DT_VCENTER | DT_SINGLELINE;
  DWORD m_dwTextColor = 0;
  DWORD m_dwDisabledTextColor = 0;
  DWORD m_dwBackColor = 0;
  DWORD m_dwBackColor2 = 0;
  DWORD m_dwBorderColor = 0;
  DWORD m_dwFocusBorderColor = 0;
  std::wstring m_sBkImage;
  std::wstring m_sForeImage;
};

}  // namespace toolkit
