/*
 * A text edit control that wraps a Qt editor and puts off building it. Until something calls
 * Editor(), the text, selection, colour and read-only state live in the control's own fields, and
 * setters and getters work on those; MakeEditor then carries them over, and from there on the
 * editor holds the current text. A key pressed in the editor is sent to the window first, and
 * comes back through DoEvent as a key-down for the editor or as a character inserted by cursor.
 * Text put in by the control is given the control's text colour.
 */
#include "RichEdit.h"

#include <algorithm>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextDocumentWriter>
#include <QTextEdit>

#include "Accessibility.h"
#include "Attributes.h"
#include "ControlView.h"
#include "KeyMap.h"
#include "PaintManager.h"
#include "Render.h"
#include "WindowHost.h"
#include "WindowImplBase.h"

namespace toolkit {
namespace {

// The native text editor inside a rich edit. Its key presses go through the window's
// key path; the editor sees key-downs only when the window leaves them alone, and
// typed characters arrive separately.
class TextEditView : public QTextEdit {
 public:
  TextEditView(CRichEditUI* owner, QWidget* parent) : QTextEdit(parent), m_owner(owner) {}

  void NativeKeyPress(QKeyEvent* event) { QTextEdit::keyPressEvent(event); }
  // The control is going away; the editor is deleted later with the view.
  void Forget() {
    // Events may still reach the editor before it is deleted, so the handlers test for a null
    // owner, and blocked signals keep it from reporting changes meanwhile.
    m_owner = nullptr;
    blockSignals(true);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    event->accept();
    if (!m_owner) return;
    CPaintManagerUI* manager = m_owner->GetManager();
    HWND window = manager ? manager->GetPaintWindow() : nullptr;
    // Without a window there is no key path to go through, so the editor handles the key itself.
    if (!window) return QTextEdit::keyPressEvent(event);
    // The toolkit focus is brought in line before dispatching, so that the window sees this
    // control as the focused one.
    if (manager->GetFocus() != m_owner) manager->SetFocus(m_owner);
    WPARAM vk = VirtualKeyFromQt(event->key(), event->modifiers().testFlag(Qt::KeypadModifier));
    window->DispatchKeyPress(vk, event->key(), KeyModifiers(event), TypedText(event, vk));
  }

  void focusInEvent(QFocusEvent* event) override {
    QTextEdit::focusInEvent(event);
    if (!m_owner) return;
    CPaintManagerUI* manager = m_owner->GetManager();
    // Qt can give the editor focus by itself, for example on a click; the manager is told only if
    // it does not know yet, which avoids a needless second focus change.
    if (manager && manager->GetFocus() != m_owner) manager->SetFocus(m_owner);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::RightButton) {
      event->accept();
      if (!m_owner) return;
      TEventUI ui;
      ui.Type = UIEVENT_RBUTTONUP;
      ui.pSender = m_owner;
      // Toolkit events carry window coordinates, while Qt reports the position relative to the
      // editor.
      QPoint at = mapTo(window(), event->position().toPoint());
      ui.ptMouse = POINT{at.x(), at.y()};
      // Tells DoEvent whether the button was released inside the editor; a release outside sends
      // no notification.
      ui.wParam = rect().contains(event->position().toPoint());
      m_owner->DoEvent(ui);
      return;
    }
    QTextEdit::mouseReleaseEvent(event);
  }

  void contextMenuEvent(QContextMenuEvent* event) override { event->accept(); }

 private:
  CRichEditUI* m_owner;
};

}  // namespace

namespace {

// What the editor's own copy offers, for a selection copied before the editor exists:
// plain text, HTML, Markdown and, where Qt writes them, OpenDocument text, each made
// from the selected part when a reader asks for it.
class FragmentMimeData : public QMimeData {
 public:
  explicit FragmentMimeData(QTextDocumentFragment fragment) : m_fragment(std::move(fragment)) {
    m_formats << QStringLiteral("text/plain") << QStringLiteral("text/html");
#if QT_CONFIG(textmarkdownwriter)
    m_formats << QStringLiteral("text/markdown");
#endif
    if (QTextDocumentWriter::supportedDocumentFormats().contains("ODF"))
      m_formats << QStringLiteral("application/vnd.oasis.opendocument.text");
  }

  QStringList formats() const override {
    return m_formats;
  }
  bool hasFormat(const QString& format) const override {
    return m_formats.contains(format);
  }

 protected:
  // Conversion happens here, on request, so a copy costs little until someone pastes. Plain text
  // is returned as a string and the other formats as bytes.
  QVariant retrieveData(const QString& format, QMetaType type) const override {
    if (format == QLatin1String("text/plain")) return m_fragment.toPlainText();
    if (format == QLatin1String("text/html")) return m_fragment.toHtml().toUtf8();
#if QT_CONFIG(textmarkdownwriter)
    if (format == QLatin1String("text/markdown")) return m_fragment.toMarkdown().toUtf8();
#endif
    if (format == QLatin1String("application/vnd.oasis.opendocument.text")) {
      QBuffer buffer;
      buffer.open(QIODevice::WriteOnly);
      QTextDocumentWriter writer(&buffer, "ODF");
      writer.write(m_fragment);
      return buffer.data();
    }
    return QMimeData::retrieveData(format, type);
  }

 private:
  QTextDocumentFragment m_fragment;
  QStringList m_formats;
};

// A cursor over [from, to) of `document`, its anchor at `from`.
QTextCursor CursorOver(QTextDocument* document, long from, long to) {
  // `to` may lie before `from`; the caret then sits at the front of the selection and the anchor
  // at its back.
  QTextCursor cursor(document);
  cursor.setPosition(static_cast<int>(from));
  cursor.setPosition(static_cast<int>(to), QTextCursor::KeepAnchor);
  return cursor;
}

void ColourAll(QTextEdit* edit, const QColor& color) {
  QTextCursor cursor(edit->document());
  cursor.select(QTextCursor::Document);
  QTextCharFormat format;
  format.setForeground(color);
  // Merging changes only the foreground and keeps the other character properties. It reaches
  // existing text only, so the editor's current colour is set as well for what is typed next.
  cursor.mergeCharFormat(format);
  edit->setTextColor(color);
}

}  // namespace

CRichEditUI::CRichEditUI() {
  static_cast<ControlView*>(m_pView)->SetInteractive(true);
  m_uTextStyle = DT_WORDBREAK;
}

CRichEditUI::~CRichEditUI() {
  // The editor is a child of the view and is not deleted here, so it must drop its pointer to this
  // control.
  if (m_pEdit) static_cast<TextEditView*>(m_pEdit)->Forget();
}

QTextEdit* CRichEditUI::Editor() const {
  // Building the editor changes only how the state is held, not what callers can observe, hence
  // the cast in a const method.
  if (!m_pEdit) const_cast<CRichEditUI*>(this)->MakeEditor();
  return m_pEdit;
}

void CRichEditUI::MakeEditor() {
  // The editor takes its font from the view while it is built and lays its (empty)
  // document out right away.
  if (m_pManager) m_pView->setFont(m_pManager->GetDrawingFont(m_iFont));
  // m_pEdit is set before the calls below because RefreshLook does nothing while it is null.
  m_pEdit = new TextEditView(this, m_pView);
  m_pEdit->setFrameShape(QFrame::NoFrame);
  m_pEdit->setFocusPolicy(Qt::ClickFocus);
  // Pasted text loses its formatting.
  m_pEdit->setAcceptRichText(false);
  m_pEdit->setContextMenuPolicy(Qt::NoContextMenu);
  m_pEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_pEdit->setVerticalScrollBarPolicy(m_bVScrollBar ? Qt::ScrollBarAsNeeded
                                                    : Qt::ScrollBarAlwaysOff);
  m_pEdit->viewport()->setAutoFillBackground(false);
  m_pEdit->setAutoFillBackground(false);
  if (m_bReadOnly) m_pEdit->setReadOnly(true);
  if (!IsEnabled()) m_pEdit->setEnabled(false);
  // Also places the editor if the control already has a position, since SetPos could not do so
  // earlier.
  RefreshLook();
  if (!m_sText.empty()) m_pEdit->setPlainText(QString::fromStdWString(m_sText));
  if (m_bColourSet || !m_sText.empty()) ColourAll(m_pEdit, ToTextColor(ResolveTextColor()));
  // Has to follow setPlainText, which puts the caret back at the start. Both values zero is
  // already the editor's state.
  if (m_selStart != 0 || m_selEnd != 0)
    m_pEdit->setTextCursor(CursorOver(m_pEdit->document(), m_selStart, m_selEnd));
  AccessibleNameChanged(this, false);
  // A child made after its view was shown is not shown with it.
  if (m_pView->isVisible()) m_pEdit->show();
}

std::wstring CRichEditUI::GetText() const {
  // Typing changes the editor and not m_sText, so the field is current only while there is no
  // editor.
  if (!m_pEdit) return m_sText;
  return m_pEdit->toPlainText().toStdWString();
}

void CRichEditUI::SetText(const std::wstring& text) {
  m_sText = text;
  if (!m_pEdit) {
    // New text leaves the caret at its start, as in the editor.
    m_selStart = m_selEnd = 0;
    return;
  }
  m_pEdit->setPlainText(QString::fromStdWString(text));
  // The new text is recoloured explicitly so that it does not depend on the format left at the old
  // caret.
  ColourAll(m_pEdit, ToTextColor(ResolveTextColor()));
}

void CRichEditUI::SetTextColor(DWORD argb) {
  CControlUI::SetTextColor(argb);
  if (!m_pEdit) {
    // Remembers that a colour was asked for, so that MakeEditor applies it even when there is no
    // text yet.
    m_bColourSet = true;
    return;
  }
  ColourAll(m_pEdit, ToTextColor(ResolveTextColor()));
}

void CRichEditUI::SetFont(int id) {
  CControlUI::SetFont(id);
  RefreshLook();
}

void CRichEditUI::AppendText(const std::wstring& text) {
  // A separate cursor is used, so the user's selection is not replaced by the appended text.
  QTextCursor cursor(Editor()->document());
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat format;
  format.setForeground(ToTextColor(ResolveTextColor()));
  cursor.insertText(QString::fromStdWString(text), format);
}

long CRichEditUI::GetTextLength() const {
  // Counted after conversion to QString, because editor positions are UTF-16 units and a wide
  // character may be larger than that on some platforms.
  if (!m_pEdit) return static_cast<long>(QString::fromStdWString(m_sText).size());
  return static_cast<long>(Editor()->toPlainText().size());
}

void CRichEditUI::SetSel(long start, long end) {
  // A negative start puts the caret at the end.
  const long length = GetTextLength();
  const long from = start < 0 ? length : std::min(start, length);
  // With a length of 10, (0, -1) selects 0 to 10, (4, 50) selects 4 to 10, and (-1, 3) puts the
  // caret at 10 with nothing selected.
  const long to = start < 0 || end < 0 || end > length ? length : end;
  if (!m_pEdit) {
    m_selStart = from;
    m_selEnd = to;
    return;
  }
  m_pEdit->setTextCursor(CursorOver(m_pEdit->document(), from, to));
}

void CRichEditUI::SetSelAll() {
  SetSel(0, -1);
}

std::wstring CRichEditUI::GetSelText() const {
  if (!m_pEdit) {
    // SetSel(5, 2) stores the ends in that order, so they are sorted before cutting out the text.
    const qsizetype from = std::min(m_selStart, m_selEnd), to = std::max(m_selStart, m_selEnd);
    return QString::fromStdWString(m_sText).mid(from, to - from).toStdWString();
  }
  QString text = Editor()->textCursor().selectedText();
  // Qt marks paragraph breaks in selected text with U+2029; callers get ordinary newlines.
  text.replace(QChar::ParagraphSeparator, QChar('\n'));
  return text.toStdWString();
}

void CRichEditUI::ReplaceSel(const std::wstring& text) {
  QTextCursor cursor = Editor()->textCursor();
  QTextCharFormat format;
  format.setForeground(ToTextColor(ResolveTextColor()));
  cursor.insertText(QString::fromStdWString(text), format);
  // textCursor() returned a copy, so the editor's caret moves behind the inserted text only when
  // the copy is handed back.
  m_pEdit->setTextCursor(cursor);
}

void CRichEditUI::Copy() {
  if (m_pEdit) return m_pEdit->copy();
  // As the editor's copy: nothing selected, nothing copied. The selection is taken from
  // a document holding what the editor would: the text in the edit's font and colour.
  if (m_selStart == m_selEnd) return;
  QTextDocument document;
  if (m_pManager) document.setDefaultFont(m_pManager->GetDrawingFont(m_iFont));
  QTextCursor cursor(&document);
  QTextCharFormat format;
  if (m_bColourSet || !m_sText.empty()) format.setForeground(ToTextColor(ResolveTextColor()));
  cursor.insertText(QString::fromStdWString(m_sText), format);
  // The fragment holds its own copy of the selected content, so the local document may go away;
  // the clipboard takes ownership of the data object.
  QGuiApplication::clipboard()->setMimeData(
      new FragmentMimeData(QTextDocumentFragment(CursorOver(&document, m_selStart, m_selEnd))));
}

void CRichEditUI::Cut() {
  Editor()->cut();
}

void CRichEditUI::Paste() {
  if (Editor()->isReadOnly()) return;
  m_pEdit->paste();
  // Recolours the whole document, not just the pasted part.
  ColourAll(m_pEdit, ToTextColor(ResolveTextColor()));
}

void CRichEditUI::Clear() {
  Editor()->clear();
}

bool CRichEditUI::IsReadOnly() const {
  return m_pEdit ? m_pEdit->isReadOnly() : m_bReadOnly;
}

void CRichEditUI::SetReadOnly(bool readOnly) {
  m_bReadOnly = readOnly;
  if (m_pEdit) m_pEdit->setReadOnly(readOnly);
}

void CRichEditUI::SetEnabled(bool enabled) {
  CControlUI::SetEnabled(enabled);
  if (m_pEdit) m_pEdit->setEnabled(enabled);
}

void CRichEditUI::SetManager(CPaintManagerUI* manager, CControlUI* parent) {
  CControlUI::SetManager(manager, parent);
  // Fonts come from the manager, so an existing editor needs its font set again when the manager
  // changes.
  RefreshLook();
}

void CRichEditUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"multiline") {
    SetMultiLine(ParseBool(value));
  } else if (name == L"readonly") {
    SetReadOnly(ParseBool(value));
  } else if (name == L"wantreturn") {
    SetWantReturn(ParseBool(value));
  } else if (name == L"vscrollbar") {
    m_bVScrollBar = ParseBool(value);
    if (m_pEdit)
      m_pEdit->setVerticalScrollBarPolicy(m_bVScrollBar ? Qt::ScrollBarAsNeeded
                                                        : Qt::ScrollBarAlwaysOff);
  } else if (name == L"hscrollbar" || name == L"rich" || name == L"autovscroll") {
    // Text is plain and wraps to the width; nothing to set.
  } else {
    CControlUI::SetAttribute(name, value);
    // The overridden setter is called after the base class has had the attribute, so that the
    // editor's text, or m_bColourSet before it exists, follows the new colour.
    if (name == L"textcolor") SetTextColor(ParseColor(value));
    // Both attributes are followed by a refresh because it positions the editor again through
    // SetPos.
    if (name == L"textpadding" || name == L"bordersize") RefreshLook();
  }
}

void CRichEditUI::SetPos(const RECT& rc) {
  CControlUI::SetPos(rc);
  if (m_pEdit) m_pEdit->setGeometry(EditorArea());
}

void CRichEditUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
      if (IsEnabled()) SetFocus();
      return;
    case UIEVENT_RBUTTONUP:
      if (event.wParam) Notify(DUI_MSGTYPE_RBTN_RICHEDIT);
      return;
    case UIEVENT_KEYDOWN: {
      // Backspace and Enter act through the characters they type.
      int qtKey = static_cast<int>(event.lParam);
      // A zero Qt key cannot be replayed to the editor. Handling Backspace or Enter here as well
      // would apply them twice.
      if (qtKey == 0 || event.chKey == VK_BACK || event.chKey == VK_RETURN) return;
      Qt::KeyboardModifiers modifiers;
      // The modifiers arrive as bits: 1 is Ctrl, 2 is Shift, 4 is Alt, so 3 means Ctrl+Shift.
      if (event.wParam & 1) modifiers |= Qt::ControlModifier;
      if (event.wParam & 2) modifiers |= Qt::ShiftModifier;
      if (event.wParam & 4) modifiers |= Qt::AltModifier;
      // The event carries no text, so the editor moves, selects or runs shortcuts but inserts
      // nothing; characters come in through UIEVENT_CHAR.
      QKeyEvent key(QEvent::KeyPress, qtKey, modifiers, QString());
      static_cast<TextEditView*>(Editor())->NativeKeyPress(&key);
      return;
    }
    case UIEVENT_CHAR: {
      // Edits made through a cursor bypass the editor's read-only and enabled states, so both are
      // checked here.
      if (IsReadOnly() || !IsEnabled()) return;
      QTextCursor cursor = Editor()->textCursor();
      if (event.chKey == L'\b') {
        if (!cursor.hasSelection())
          cursor.deletePreviousChar();
        else
          cursor.removeSelectedText();
      } else if (event.chKey == L'\r') {
        // Enter is dropped unless the control is both multi-line and set to want it.
        if (m_bMultiLine && m_bWantReturn) cursor.insertText(QStringLiteral("\n"));
      } else {
        QTextCharFormat format;
        format.setForeground(ToTextColor(ResolveTextColor()));
        cursor.insertText(QString(QChar(event.chKey)), format);
      }
      // The edits were made on a copy of the cursor; handing it back puts the caret after the
      // change.
      m_pEdit->setTextCursor(cursor);
      return;
    }
    default:
      CControlUI::DoEvent(event);
  }
}

void CRichEditUI::PaintBorder(QPainter& painter) {
  CControlUI::PaintBorder(painter);
}

void CRichEditUI::RefreshLook() {
  if (!m_pEdit) return;
  QPalette palette = m_pEdit->palette();
  // A transparent base lets whatever is painted beneath the editor show through.
  palette.setColor(QPalette::Base, Qt::transparent);
  m_pEdit->setPalette(palette);
  if (m_pManager) m_pEdit->setFont(m_pManager->GetDrawingFont(m_iFont));
  // Runs the control's own positioning again to recompute the editor area; a zero width is taken
  // as not laid out yet.
  if (m_rcItem.Width() > 0) SetPos(m_rcItem);
}

}  // namespace toolkit
