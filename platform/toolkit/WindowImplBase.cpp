/*
 * Runs the life of a skinned window: Create builds the hidden host widget and its layout,
 * ShowWindow or ShowModal displays it, and FinishClose ends it. Messages go to the virtual
 * HandleMessage first and reach DefaultHandling only when left unhandled; a close request takes
 * that same path as WM_CLOSE. Handlers may delete the window, so code that continues after them
 * holds its own reference to the shared liveness flag or WindowState and checks that instead of
 * the object.
 */
#include "WindowImplBase.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "Builder.h"
#include "DeviceNotifyDelivery.h"
#include "HooksInternal.h"
#include "Resource.h"
#include "UiPoster.h"
#include "WindowHost.h"

namespace toolkit {

// What a modal run needs to know after the window object may be gone.
struct WindowState {
  // Points at the loop on ShowModal's stack while it runs, and is null otherwise.
  QEventLoop* loop = nullptr;
  // Stays 0 when the window is destroyed without having been closed.
  UINT code = 0;
  // Set once, by FinishClose or the destructor, and never cleared: a closed window cannot be shown
  // again.
  bool closed = false;
};

namespace {

// The offscreen platform cannot raise windows and says so on every call.
void RaiseWindow(QWidget* widget) {
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) widget->raise();
}

// Fills in the process-wide resource path only while it is empty, so a path set earlier wins. A
// folder of `skin\main` becomes `<application dir>/skin/main/`; an empty folder gives the
// application directory itself.
void JoinResourcePath(const std::wstring& skinFolder) {
  if (!CPaintManagerUI::GetResourcePath().empty()) return;
  std::wstring folder = skinFolder;
  for (wchar_t& c : folder) {
    if (c == L'\\') c = L'/';
  }
  std::wstring base = QCoreApplication::applicationDirPath().toStdWString();
  CPaintManagerUI::SetResourcePath(folder.empty() ? base + L"/" : base + L"/" + folder + L"/");
}

}  // namespace

WindowImplBase::WindowImplBase()
    : m_alive(std::make_shared<bool>(true)), m_state(std::make_shared<WindowState>()) {
  InstallDeviceNotifyDelivery();
}

WindowImplBase::~WindowImplBase() {
  *m_alive = false;
  // Destroyed without a close: a ShowModal still waiting must be released, and it then returns
  // through its own copy of the state.
  if (!m_state->closed) {
    m_state->closed = true;
    if (m_state->loop) m_state->loop->quit();
  }
  m_pm.RemoveNotifier(this);
  m_pm.DestroyRoot();
  if (m_pHost) {
    // The host may be delivering the event that led here; delete it afterwards.
    m_pHost->Detach();
    m_pHost->hide();
    m_pHost->deleteLater();
    m_pHost = nullptr;
  }
}

LRESULT WindowImplBase::HandleMessage(UINT, WPARAM, LPARAM, bool&) {
  return 0;
}

void WindowImplBase::OnFinalMessage(HWND) {}

LRESULT WindowImplBase::ResponseDefaultKeyEvent(WPARAM) {
  return 0;
}

void WindowImplBase::Notify(TNotifyUI& msg) {
  if (msg.sType != DUI_MSGTYPE_CLICK || !msg.pSender) return;
  const std::wstring& name = msg.pSender->GetName();
  if (name == L"minbtn") {
    Minimize();
  } else if (name == L"maxbtn") {
    Maximize();
  } else if (name == L"restorebtn") {
    Restore();
  }
}

CControlUI* WindowImplBase::CreateControl(const std::wstring&) {
  return nullptr;
}

HWND WindowImplBase::Create(HWND parent, const std::wstring& title, DWORD style, DWORD exStyle,
                            int x, int y, int cx, int cy) {
  // A second call changes nothing, whatever its arguments.
  if (m_pHost) return this;
  m_hParent = parent;
  m_dwStyle = style;
  m_dwExStyle = exStyle;
  m_pHost = new WindowHost(this);
  m_pHost->setWindowTitle(QString::fromStdWString(title));
  if (parent && parent->GetHost()) {
    // windowHandle() is null until a native window exists; winId() forces one for both widgets, so
    // that the transient parent can be set.
    m_pHost->winId();
    parent->GetHost()->winId();
    m_pHost->windowHandle()->setTransientParent(parent->GetHost()->windowHandle());
  }
  m_pm.Init(this, m_pHost);
  JoinResourcePath(GetSkinFolder());

  // The inherited GetResourceType returns UILIB_FILE, which fails here, so a subclass has to
  // override it with UILIB_ZIPRESOURCE.
  if (GetResourceType() != UILIB_ZIPRESOURCE || !m_pm.OpenSkinResource(GetResourceID()))
    FailLayoutAndExit();
  CDialogBuilder builder;
  CControlUI* root = builder.Create(GetSkinFile(), this, &m_pm);
  if (!root) FailLayoutAndExit();
  m_pm.AttachRoot(root);
  SIZE size = m_pm.GetInitSize();
  if (cx > 0) size.cx = cx;
  if (cy > 0) size.cy = cy;
  m_pHost->ApplyWindowAttributes();
  // A positive cx or cy from the caller wins, then the layout's size, then 100. The size limits
  // were applied just before, so they already bound this resize.
  m_pHost->resize(size.cx > 0 ? size.cx : 100, size.cy > 0 ? size.cy : 100);
  m_pHost->move(x, y);
  m_pm.FlushLayout();
  // Registered before InitWindow, so that notifications raised by the subclass's set-up already
  // reach Notify.
  m_pm.AddNotifier(this);
  InitWindow();
  return this;
}

HWND WindowImplBase::GetHWND() const {
  return m_pHost ? const_cast<WindowImplBase*>(this) : nullptr;
}

void WindowImplBase::CenterWindow() {
  if (!m_pHost) return;
  QRect area;
  if (m_hParent && m_hParent->GetHost() && m_hParent->GetHost()->isVisible()) {
    area = m_hParent->GetHost()->frameGeometry();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  if (area.isEmpty()) return;
  QRect frame = m_pHost->frameGeometry();
  // Integer arithmetic: for an area of 1000x800 at 0,0 the centre is 499,399, so a 400x300 window
  // goes to 299,249.
  m_pHost->move(area.center() - QPoint(frame.width() / 2, frame.height() / 2) +
                (m_pHost->pos() - frame.topLeft()));
}

void WindowImplBase::ShowWindow(bool show, bool takeFocus) {
  if (!m_pHost || m_state->closed) return;
  if (!show) {
    m_pHost->hide();
    return;
  }
  m_pm.FlushLayout();
  m_pm.SyncKeyboardFocus();
  if (takeFocus) {
    m_pHost->show();
    RaiseWindow(m_pHost);
    m_pHost->activateWindow();
  } else {
    // Set only around show(), so that a later show with takeFocus activates the window normally.
    m_pHost->setAttribute(Qt::WA_ShowWithoutActivating, true);
    m_pHost->show();
    m_pHost->setAttribute(Qt::WA_ShowWithoutActivating, false);
  }
}

UINT WindowImplBase::ShowModal() {
  // The window may delete itself while the loop runs, so everything after the loop uses this copy
  // and the guarded parent pointer, not members.
  std::shared_ptr<WindowState> state = m_state;
  if (!m_pHost || state->closed) return state->code;
  QPointer<WindowHost> parentHost = m_hParent ? m_hParent->GetHost() : nullptr;
  // Remembered so that a parent which was already disabled, for instance by another modal run, is
  // not enabled too early.
  bool parentWasEnabled = parentHost && parentHost->isEnabled();
  if (parentHost) parentHost->setEnabled(false);

  ShowWindow(true, true);
  QEventLoop loop;
  state->loop = &loop;
  if (auto hook = CurrentModalHook()) {
    std::shared_ptr<const bool> alive = m_alive;
    // The zero timer fires once the loop below is running; the token check drops the hook if the
    // window has closed by then.
    QTimer::singleShot(0, m_pHost, [this, hook, alive] {
      if (*alive) hook(*this);
    });
  }
  // Showing the window can already have closed it. A quit before exec has no effect, so entering
  // the loop then would wait for an end that has already happened.
  if (!state->closed) loop.exec(QEventLoop::DialogExec);
  state->loop = nullptr;

  if (parentHost && parentWasEnabled) {
    parentHost->setEnabled(true);
    if (parentHost->isVisible()) parentHost->activateWindow();
  }
  return state->code;
}

void WindowImplBase::Close(UINT code) {
  UiPoster(*this).Close(code);
}

LRESULT WindowImplBase::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  bool handled = false;
  LRESULT result = HandleMessage(uMsg, wParam, lParam, handled);
  // The result of HandleMessage counts only when it set the flag; otherwise it is discarded for
  // the default one.
  if (handled) return result;
  return DefaultHandling(uMsg, wParam, lParam);
}

void WindowImplBase::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  UiPoster(*this).PostMessage(uMsg, wParam, lParam);
}

LRESULT WindowImplBase::DefaultHandling(UINT uMsg, WPARAM wParam, LPARAM) {
  switch (uMsg) {
    case WM_CLOSE:
      FinishClose(static_cast<UINT>(wParam));
      return 0;
    case WM_NCLBUTTONDBLCLK:
      if (m_dwStyle & WS_MAXIMIZEBOX) {
        if (IsMaximized())
          Restore();
        else
          Maximize();
      }
      return 0;
    default:
      return 0;
  }
}

// A subclass that handles WM_CLOSE keeps the window open: closed stays false, and a later request
// is offered to it again.
void WindowImplBase::HandleCloseRequest(UINT code) {
  if (m_state->closed) return;
  SendMessage(WM_CLOSE, code, 0);
}

void WindowImplBase::FinishClose(UINT code) {
  std::shared_ptr<WindowState> state = m_state;
  if (state->closed) return;
  // The state is settled before hiding and quitting, so events caused by the hide find the window
  // closed and a repeated close returns early.
  state->closed = true;
  state->code = code;
  *m_alive = false;
  if (m_pHost) m_pHost->hide();
  if (state->loop) state->loop->quit();
  // Last: the window may delete itself here.
  OnFinalMessage(this);
}

void WindowImplBase::OnCaptionDoubleClick() {
  if (!m_state->closed) SendMessage(WM_NCLBUTTONDBLCLK, 2 /* caption */, 0);
}

void WindowImplBase::OnDeactivated() {
  if (!m_state->closed) SendMessage(WM_KILLFOCUS, 0, 0);
}

// Each handler below may close or delete the window, so the token is held locally and tested after
// each call before a member is used again.
void WindowImplBase::DispatchKeyPress(WPARAM vk, int qtKey, int modifiers,
                                      const std::wstring& text) {
  std::shared_ptr<bool> alive = m_alive;
  if (vk == VK_RETURN || vk == VK_ESCAPE) {
    if (ResponseDefaultKeyEvent(vk) != 0 || !*alive) return;
  }
  if (vk == VK_TAB) {
    // Bit 2 is Shift: plain Tab passes true to MoveFocus, Shift+Tab passes false.
    m_pm.MoveFocus(!(modifiers & 2));
    return;
  }
  if (vk != 0) {
    bool handled = false;
    HandleMessage(WM_KEYDOWN, vk, 1, handled);
    if (!*alive) return;
    if (!handled) {
      if (CControlUI* focus = m_pm.GetFocus()) {
        TEventUI event;
        event.Type = UIEVENT_KEYDOWN;
        event.pSender = focus;
        event.chKey = static_cast<wchar_t>(vk);
        event.wParam = static_cast<WPARAM>(modifiers);
        event.lParam = qtKey;
        focus->DoEvent(event);
        if (!*alive) return;
      }
    }
  }
  // The characters are sent even when WM_KEYDOWN was handled; a handler that wants to suppress the
  // text must handle WM_CHAR too. Focus is looked up again for each character, since the previous
  // one may have moved it.
  for (wchar_t c : text) {
    bool handled = false;
    HandleMessage(WM_CHAR, static_cast<WPARAM>(c), 1, handled);
    if (!*alive) return;
    if (handled) continue;
    if (CControlUI* focus = m_pm.GetFocus()) {
      TEventUI event;
      event.Type = UIEVENT_CHAR;
      event.pSender = focus;
      event.chKey = c;
      focus->DoEvent(event);
      if (!*alive) return;
    }
  }
}

bool WindowImplBase::PreFilterEditKey(WPARAM vk, int modifiers) {
  if (vk == VK_RETURN || vk == VK_ESCAPE) {
    // The result is ignored on purpose of the contract: Enter and Escape still go on to the edit.
    ResponseDefaultKeyEvent(vk);
    return false;
  }
  if (vk == VK_TAB) {
    m_pm.MoveFocus(!(modifiers & 2));
    return true;
  }
  return FilterFocusedEditKey(vk, modifiers);
}

bool WindowImplBase::IsWindowVisible() const {
  return m_pHost && m_pHost->isVisible();
}

bool WindowImplBase::IsWindowEnabled() const {
  return m_pHost && m_pHost->isEnabled();
}

bool WindowImplBase::IsClosed() const {
  return m_state->closed;
}

std::wstring WindowImplBase::GetWindowTitle() const {
  return m_pHost ? m_pHost->windowTitle().toStdWString() : std::wstring();
}

RECT WindowImplBase::GetWindowRect() const {
  if (!m_pHost) return RECT{};
  QRect g = m_pHost->geometry();
  // The right and bottom edges are exclusive: left 100 and width 300 give 400, where
  // QRect::right() would give 399.
  return RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void WindowImplBase::MoveWindowTo(POINT screenPos) {
  if (m_pHost) m_pHost->move(screenPos.x, screenPos.y);
}

void WindowImplBase::Minimize() {
  if (m_pHost) m_pHost->showMinimized();
}

void WindowImplBase::Maximize() {
  if (m_pHost) m_pHost->showMaximized();
}

void WindowImplBase::Restore() {
  if (m_pHost) m_pHost->showNormal();
}

bool WindowImplBase::IsMaximized() const {
  return m_pHost && m_pHost->isMaximized();
}

void WindowImplBase::SetIcon(int resourceId) {
  std::span<const unsigned char> bytes = FindResource("ICON", resourceId);
  if (!m_pHost || bytes.empty()) return;
  QPixmap pixmap;
  // Data that Qt cannot decode leaves the current icon in place.
  if (pixmap.loadFromData(bytes.data(), static_cast<uint>(bytes.size())))
    m_pHost->setWindowIcon(QIcon(pixmap));
}

POINT WindowImplBase::GetCursorPos() {
  QPoint at = QCursor::pos();
  return POINT{at.x(), at.y()};
}

}  // namespace toolkit
