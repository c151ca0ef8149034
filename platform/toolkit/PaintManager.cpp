/*
 * Runs one window's tree of controls: it owns the root, tracks the focus, keeps fonts, default
 * attributes and skin images, and passes notifications from controls to receivers. Layout requests
 * are collected and carried out by a single zero-delay timer, unless a caller flushes them
 * earlier. Removed controls are likewise deleted from the event loop, since one of them may still
 * be handling an event. Handlers can destroy the manager itself, so code that calls out or runs
 * later holds a shared flag, cleared by the destructor, and checks it before touching members
 * again.
 */
#include "PaintManager.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QTextEdit>
#include <QTimer>

#include "Accessibility.h"
#include "Attributes.h"
#include "Button.h"
#include "Container.h"
#include "Edit.h"
#include "FontSubstitutions.h"
#include "RichEdit.h"
#include "SkinArchive.h"
#include "SkinPixels.h"
#include "WindowHost.h"

namespace toolkit {
namespace {

// One path for the whole process, created on first use and shared by all managers.
std::wstring& ResourcePath() {
  static std::wstring path;
  return path;
}

// The native input widget that takes Qt's keyboard focus for a control, if any.
QWidget* InputWidgetOf(CControlUI* control) {
  if (auto* edit = dynamic_cast<CEditUI*>(control)) return edit->GetLineEdit();
  if (auto* rich = dynamic_cast<CRichEditUI*>(control)) return rich->GetTextEdit();
  return nullptr;
}

bool IsTabStop(CControlUI* control) {
  return control->IsVisible() && control->IsEnabled() && control->IsKeyboardEnabled() &&
         (dynamic_cast<CButtonUI*>(control) || dynamic_cast<CEditUI*>(control) ||
          dynamic_cast<CRichEditUI*>(control));
}

// Visits a container before its children and the children in index order, so the Tab order is the
// order of the tree.
void CollectTabStops(CControlUI* control, std::vector<CControlUI*>& out) {
  if (!control) return;
  if (IsTabStop(control)) out.push_back(control);
  if (auto* container = dynamic_cast<CContainerUI*>(control)) {
    for (int i = 0; i < container->GetCount(); ++i) CollectTabStops(container->GetItemAt(i), out);
  }
}

}  // namespace

CPaintManagerUI::CPaintManagerUI() : m_alive(std::make_shared<bool>(true)) {
  m_defaultFont.setPixelSize(12);
}

CPaintManagerUI::~CPaintManagerUI() {
  *m_alive = false;
  // Controls waiting for delayed deletion were cut out of the tree, so deleting the root does not
  // reach them and they need the second call.
  DestroyRoot();
  FlushDelayedDestroy();
}

CControlUI* CPaintManagerUI::FindControl(const std::wstring& name) const {
  return FindSubControlByName(m_pRoot, name);
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent,
                                                  const std::wstring& name) const {
  if (!parent) return nullptr;
  if (auto* container = dynamic_cast<CContainerUI*>(parent)) return container->FindSubControl(name);
  return parent->GetName() == name ? parent : nullptr;
}

// The old control gets its event while it still counts as focused, and its notification once
// nothing is. The flag is copied because a handler may destroy this manager; after each call out
// that is followed by member access, a cleared flag ends the work.
void CPaintManagerUI::SetFocus(CControlUI* control) {
  if (control == m_pFocus) return;
  std::shared_ptr<bool> alive = m_alive;
  if (CControlUI* old = m_pFocus) {
    TEventUI event;
    event.Type = UIEVENT_KILLFOCUS;
    event.pSender = control;
    old->DoEvent(event);
    if (!*alive) return;
    m_pFocus = nullptr;
    SendNotify(old, DUI_MSGTYPE_KILLFOCUS);
    if (!*alive) return;
  }
  m_pFocus = control;
  SyncKeyboardFocus();
  AccessibleFocused(control);
  if (control) {
    TEventUI event;
    event.Type = UIEVENT_SETFOCUS;
    event.pSender = control;
    control->DoEvent(event);
    if (!*alive) return;
    SendNotify(control, DUI_MSGTYPE_SETFOCUS);
  }
}

void CPaintManagerUI::SyncKeyboardFocus() {
  // Qt delivers keys to the focused native editor, or else to the window; a window that
  // is not shown yet applies this when it is.
  QWidget* input = m_pFocus ? InputWidgetOf(m_pFocus) : nullptr;
  // When the input widget is not visible, or the control has none, the host window takes the keys.
  if (input && m_pFocus->IsVisible()) {
    input->setFocus(Qt::OtherFocusReason);
  } else if (m_pHost) {
    m_pHost->setFocus(Qt::OtherFocusReason);
  }
}

void CPaintManagerUI::MoveFocus(bool forward) {
  std::vector<CControlUI*> stops;
  CollectTabStops(m_pRoot, stops);
  if (stops.empty()) return;
  auto it = std::find(stops.begin(), stops.end(), m_pFocus);
  size_t index;
  // When the focused control is not a stop, or nothing has the focus, moving forward starts at the
  // first stop and backward at the last.
  if (it == stops.end()) {
    index = forward ? 0 : stops.size() - 1;
  } else {
    size_t at = static_cast<size_t>(it - stops.begin());
    // Wraps at both ends. Adding the size before subtracting keeps the unsigned value from going
    // below zero: with 3 stops, back from 0 is (0 + 3 - 1) % 3 = 2.
    index = forward ? (at + 1) % stops.size() : (at + stops.size() - 1) % stops.size();
  }
  SetFocus(stops[index]);
}

QFont CPaintManagerUI::GetFont(int id) const {
  auto it = m_fonts.find(id);
  return it == m_fonts.end() ? m_defaultFont : it->second;
}

bool CPaintManagerUI::HasFont(int id) const {
  return m_fonts.count(id) != 0;
}

// Each drawing font is derived once per id and then kept. An id that was never added is cached
// too, derived from the default font.
QFont CPaintManagerUI::GetDrawingFont(int id) const {
  auto it = m_drawingFonts.find(id);
  if (it == m_drawingFonts.end()) it = m_drawingFonts.emplace(id, DrawingFont(GetFont(id))).first;
  return it->second;
}

void CPaintManagerUI::AddFont(int id, const QFont& font, bool isDefault) {
  m_fonts[id] = font;
  // The whole cache goes, not just this id: entries for unknown ids were derived from the default
  // font, which may change on the next line.
  m_drawingFonts.clear();
  if (isDefault) m_defaultFont = font;
  if (m_pRoot && m_pHost) m_pHost->update();
}

QFont CPaintManagerUI::GetDefaultFont() const {
  return m_defaultFont;
}

SIZE CPaintManagerUI::GetClientSize() const {
  if (!m_pHost) return m_szInit;
  return SIZE{m_pHost->width(), m_pHost->height()};
}

void CPaintManagerUI::SetWindowAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"size") {
    // The initial size counts only until a root is attached; later values are ignored.
    if (!m_pRoot) m_szInit = ParseSize(value);
  } else if (name == L"caption") {
    m_rcCaption = ParseRect(value);
  } else if (name == L"sizebox") {
    m_rcSizeBox = ParseRect(value);
  } else if (name == L"mininfo") {
    m_szMin = ParseSize(value);
  } else if (name == L"maxinfo") {
    m_szMax = ParseSize(value);
  } else if (name == L"roundcorner") {
    m_szRoundCorner = ParseSize(value);
  } else if (name == L"bkcolor") {
    m_dwBkColor = ParseColor(value);
  } else if (name == L"bkimage") {
    m_sBkImage = value;
  } else if (name == L"showshadow") {
    m_bShowShadow = ParseBool(value);
  } else if (name == L"defaultfontcolor") {
    m_dwDefaultFontColor = ParseColor(value);
  } else if (name == L"disabledfontcolor") {
    m_dwDisabledFontColor = ParseColor(value);
  }
  if (m_pHost) m_pHost->ApplyWindowAttributes();
}

void CPaintManagerUI::AddDefaultAttributeList(const std::wstring& className,
                                              const std::wstring& list) {
  m_defaultAttributes[className] = list;
}

// Names are stored as given but compared without regard to case, hence the walk over the entries
// instead of a direct lookup.
const std::wstring* CPaintManagerUI::GetDefaultAttributeList(const std::wstring& className) const {
  for (const auto& [name, list] : m_defaultAttributes) {
    if (EqualsNoCase(name, className)) return &list;
  }
  return nullptr;
}

bool CPaintManagerUI::OpenSkinResource(int resourceId) {
  m_skin = OpenResourceArchive(resourceId);
  // Cached pictures belong to the previous skin under the same names, so they go even when the new
  // one fails to open. References from GetImage must not be kept across this call.
  m_images.clear();
  return m_skin != nullptr;
}

bool CPaintManagerUI::ReadSkinFile(const std::wstring& name,
                                   std::vector<unsigned char>& out) const {
  out.clear();
  if (!m_skin) return false;
  return m_skin->Read(QString::fromStdWString(name).toStdString(), out);
}

// Looks for an entry stored under the picture's name plus a suffix, holding ready pixels behind a
// header. A null image means there is none or its header was not accepted, and the caller then
// decodes the ordinary file.
QImage CPaintManagerUI::DecodedSkinPicture(const std::wstring& name) const {
  if (!m_skin) return QImage();
  const std::span<const unsigned char> entry = m_skin->StoredBytes(
      QString::fromStdWString(name).toStdString() + std::string(skinpixels::kSuffix));
  const std::optional<skinpixels::Header> header = skinpixels::Decode(entry);
  if (!header) return QImage();
  QImage::Format format = QImage::Format_ARGB32;
  switch (header->layout) {
    case skinpixels::Layout::kRgb32:
      format = QImage::Format_RGB32;
      break;
    case skinpixels::Layout::kArgb32:
      format = QImage::Format_ARGB32;
      break;
    case skinpixels::Layout::kArgb32Premultiplied:
      format = QImage::Format_ARGB32_Premultiplied;
      break;
  }
  const unsigned char* rows = entry.data() + skinpixels::kHeaderSize;
  const int width = static_cast<int>(header->width);
  // This constructor wraps the bytes without copying them. Rows are packed at 4 bytes a pixel, so
  // a picture 10 wide has a stride of 40.
  const QImage inPlace(rows, width, static_cast<int>(header->height), width * 4, format);
  // The skin is a registered resource, whose bytes last as long as the process: the
  // picture is drawn from them where they lie. Rows that lie unaligned are copied.
  if (reinterpret_cast<uintptr_t>(rows) % alignof(uint32_t) != 0) return inPlace.copy();
  return inPlace;
}

// Serves the cache first, then ready pixels, then the encoded file. A failed load is cached as a
// null image, so a missing name is not searched for again until the cache is cleared.
const QImage& CPaintManagerUI::GetImage(const std::wstring& name) const {
  auto it = m_images.find(name);
  if (it != m_images.end()) return it->second;
  QImage image = DecodedSkinPicture(name);
  std::vector<unsigned char> bytes;
  if (image.isNull() && ReadSkinFile(name, bytes)) {
    // The name's suffix picks the decoder, so the image plug-ins are not loaded to guess
    // it; a picture whose content is of another kind is still found by its content.
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size()));
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer, QFileInfo(QString::fromStdWString(name)).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    image = reader.read();
    if (image.isNull()) image = QImage::fromData(data);
  }
  return m_images.emplace(name, std::move(image)).first->second;
}

void CPaintManagerUI::AddNotifier(INotifyUI* receiver) {
  if (std::find(m_notifiers.begin(), m_notifiers.end(), receiver) == m_notifiers.end())
    m_notifiers.push_back(receiver);
}

void CPaintManagerUI::RemoveNotifier(INotifyUI* receiver) {
  m_notifiers.erase(std::remove(m_notifiers.begin(), m_notifiers.end(), receiver),
                    m_notifiers.end());
}

void CPaintManagerUI::SendNotify(CControlUI* sender, const std::wstring& type, WPARAM wParam,
                                 LPARAM lParam) {
  TNotifyUI msg;
  msg.sType = type;
  msg.pSender = sender;
  msg.wParam = wParam;
  msg.lParam = lParam;
  // The list is copied so that a receiver may add or remove notifiers while it is being called.
  // One removed during the loop still gets this message, so it must not be deleted before the loop
  // ends. The flag stops the loop if a receiver destroyed the manager.
  std::shared_ptr<bool> alive = m_alive;
  std::vector<INotifyUI*> receivers = m_notifiers;
  for (INotifyUI* receiver : receivers) {
    receiver->Notify(msg);
    if (!*alive) return;
  }
}

void CPaintManagerUI::SetResourcePath(const std::wstring& path) {
  ResourcePath() = path;
}

std::wstring CPaintManagerUI::GetResourcePath() {
  return ResourcePath();
}

void CPaintManagerUI::Init(HWND window, WindowHost* host) {
  // Before the first layout names its faces and builds its controls.
  InstallFontSubstitutions();
  InstallAccessibility();
  m_hWnd = window;
  m_pHost = host;
}

// Takes ownership of the new root and deletes the old one. The layout is flushed before returning,
// so controls have their positions without waiting for the timer.
void CPaintManagerUI::AttachRoot(CControlUI* root) {
  DestroyRoot();
  m_pRoot = root;
  if (m_pRoot) m_pRoot->SetManager(this, nullptr);
  NeedUpdate();
  FlushLayout();
}

void CPaintManagerUI::DestroyRoot() {
  // Both pointers are cleared before the delete, so code run by the controls' destructors does not
  // reach a half-destroyed tree through them.
  m_pFocus = nullptr;
  CControlUI* root = m_pRoot;
  m_pRoot = nullptr;
  delete root;
}

// Repeated calls before the timer fires share one layout. Without a host the tree is only marked
// dirty, and a later flush does the work.
void CPaintManagerUI::NeedUpdate() {
  m_bLayoutDirty = true;
  if (m_bLayoutScheduled || !m_pHost) return;
  m_bLayoutScheduled = true;
  // The host as context drops the call if the host is destroyed first; the flag covers a manager
  // that goes before its host.
  QTimer::singleShot(0, m_pHost, [this, alive = m_alive] {
    if (!*alive) return;
    m_bLayoutScheduled = false;
    FlushLayout();
  });
}

void CPaintManagerUI::FlushLayout() {
  // The layout flag keeps a flush requested from inside a layout from starting a nested one.
  if (!m_bLayoutDirty || !m_pRoot || m_bInLayout) return;
  m_bInLayout = true;
  // Cleared before the layout runs, so a request made during it marks the tree dirty again and is
  // not lost.
  m_bLayoutDirty = false;
  SIZE size = GetClientSize();
  m_pRoot->SetPos(RECT{0, 0, size.cx, size.cy});
  m_bInLayout = false;
}

void CPaintManagerUI::DelayedDestroy(CControlUI* control) {
  if (!control) return;
  // Without a host there is no context for the timer, so the control is deleted at once and the
  // caller must not use it afterwards.
  if (!m_pHost) {
    delete control;
    return;
  }
  // The control may be the one whose event is being handled right now: hide it, cut it
  // out of the tree, and delete it once control returns to the event loop.
  control->GetView()->hide();
  control->m_pParent = nullptr;
  m_delayedDestroy.push_back(control);
  QTimer::singleShot(0, m_pHost, [this, alive = m_alive] {
    if (*alive) FlushDelayedDestroy();
  });
}

void CPaintManagerUI::FlushDelayedDestroy() {
  std::vector<CControlUI*> doomed;
  // Deleting a control may queue others; the swap lets them enter a fresh list instead of changing
  // the one being walked. If several timers are pending, the first deletes everything queued and
  // the rest find nothing.
  doomed.swap(m_delayedDestroy);
  for (CControlUI* control : doomed) delete control;
}

// Forgets the raw pointers to a control in the focus and in every option group, so that none is
// left dangling once it is deleted. No focus event or notification is sent.
void CPaintManagerUI::ReleaseControl(CControlUI* control) {
  if (m_pFocus == control) m_pFocus = nullptr;
  for (auto& [name, members] : m_optionGroups) {
    members.erase(std::remove(members.begin(), members.end(), control), members.end());
  }
}

void CPaintManagerUI::AddOptionGroup(const std::wstring& group, CControlUI* option) {
  auto& members = m_optionGroups[group];
  // A control is listed once per group however often it is added.
  if (std::find(members.begin(), members.end(), option) == members.end()) members.push_back(option);
}

void CPaintManagerUI::RemoveOptionGroup(const std::wstring& group, CControlUI* option) {
  auto it = m_optionGroups.find(group);
  if (it == m_optionGroups.end()) return;
  auto& members = it->second;
  members.erase(std::remove(members.begin(), members.end(), option), members.end());
}

// Null means the group was never created; a group whose members have all left is still returned,
// as an empty list. The pointer shows later changes to the group, so a loop over it must not add
// or remove members.
const std::vector<CControlUI*>* CPaintManagerUI::GetOptionGroup(const std::wstring& group) const {
  auto it = m_optionGroups.find(group);
  return it == m_optionGroups.end() ? nullptr : &it->second;
}

}  // namespace toolkit
