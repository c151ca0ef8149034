#include "Edit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

#include "Accessibility.h"
#include "Attributes.h"
#include "ControlView.h"
#include "KeyMap.h"
#include "PaintManager.h"
#include "Render.h"
#include "SecretText.h"
#include "WindowHost.h"
#include "WindowImplBase.h"
#include "common/Secrets/Wipe.h"

namespace toolkit {
namespace {

// The native line editor inside an edit control. Enter, Escape and Tab are first
// offered to the window; every other key stays with the editor.
class LineEditView : public QLineEdit {
 public:
  LineEditView(CEditUI* owner, QWidget* parent) : QLineEdit(parent), m_owner(owner) {}
  // The control is going away; the editor is deleted later with the view.
  void Forget() {
    m_owner = nullptr;
    blockSignals(true);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (!m_owner) return QLineEdit::keyPressEvent(event);
    CPaintManagerUI* manager = m_owner->GetManager();
    HWND window = manager ? manager->GetPaintWindow() : nullptr;
    WPARAM vk = VirtualKeyFromQt(event->key(), event->modifiers().testFlag(Qt::KeypadModifier));
    QPointer<LineEditView> self(this);
    if (window && window->PreFilterEditKey(vk, KeyModifiers(event))) return event->accept();
    if (!self) return;
    QLineEdit::keyPressEvent(event);
    event->accept();  // nothing of an edit's keys travels further
  }

  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    if (!m_owner) return;
    CPaintManagerUI* manager = m_owner->GetManager();
    if (manager && manager->GetFocus() != m_owner) manager->SetFocus(m_owner);
  }

 private:
  CEditUI* m_owner;
};

}  // namespace

CEditUI::CEditUI() {
  static_cast<ControlView*>(m_pView)->SetInteractive(true);
  RefreshLook();
}

// The line editor is a child of the view and goes with it, later: a password is
// wiped now.
CEditUI::~CEditUI() {
  WipePassword();
  if (m_pLine) static_cast<LineEditView*>(m_pLine)->Forget();
}

void CEditUI::WipePassword() {
  if (!m_bPassword) return;
  secrets::Wipe(m_sText.data(), m_sText.size() * sizeof(wchar_t));
  if (m_pLine) {
    QString shown = m_pLine->text();  // shares the editor's own buffer
    WipeInPlace(shown);
  }
}

QLineEdit* CEditUI::GetLineEdit() const {
  if (!m_pLine) const_cast<CEditUI*>(this)->MakeLineEdit();
  return m_pLine;
}

void CEditUI::MakeLineEdit() {
  m_pLine = new LineEditView(this, m_pView);
  m_pLine->setFrame(false);
  m_pLine->setFocusPolicy(Qt::ClickFocus);
  m_pLine->setAutoFillBackground(false);
  m_pLine->setEchoMode(m_bPassword ? QLineEdit::Password : QLineEdit::Normal);
  m_pLine->setMaxLength(m_iMaxChar);
  m_pLine->setReadOnly(m_bReadOnly);
  m_pLine->setPlaceholderText(QString::fromStdWString(m_sPrompt));
  m_pLine->setText(QString::fromStdWString(m_sText));
  m_pLine->setCursorPosition(0);
  m_pLine->setEnabled(IsEnabled());
  QObject::connect(m_pLine, &QLineEdit::returnPressed, m_pLine,
                   [this] { Notify(DUI_MSGTYPE_RETURN); });
  ApplyLook();
  if (m_rcItem.Width() > 0) m_pLine->setGeometry(EditorArea());
  AccessibleNameChanged(this, false);
  // A child made after its view was shown is not shown with it.
  if (m_pView->isVisible()) m_pLine->show();
}

std::wstring CEditUI::GetText() const {
  return m_pLine ? m_pLine->text().toStdWString() : m_sText;
}

// The same characters as GetText() gives (UTF-16 pairs joined, a lone surrogate as
// U+FFFD), read from the editor's own buffer, which the QString shares.
secrets::SecretWString CEditUI::GetSecretText() const {
  if (!m_pLine) return secrets::SecretWString(m_sText);
  const QString shown = m_pLine->text();
  secrets::SecretWString text;
  text.Reserve(static_cast<size_t>(shown.size()));
  for (qsizetype i = 0; i < shown.size(); ++i) {
    const QChar c = shown.at(i);
    if (c.isHighSurrogate() && i + 1 < shown.size() && shown.at(i + 1).isLowSurrogate()) {
      text.push_back(static_cast<wchar_t>(QChar::surrogateToUcs4(c, shown.at(i + 1))));
      ++i;
    } else if (c.isSurrogate()) {
      text.push_back(static_cast<wchar_t>(QChar::ReplacementCharacter));
    } else {
      text.push_back(static_cast<wchar_t>(c.unicode()));
    }
  }
  return text;
}

void CEditUI::SetText(const std::wstring& text) {
  WipePassword();
  m_sText = text;
  if (!m_pLine) return;
  m_pLine->setText(QString::fromStdWString(text));
  // Text set by the program is shown from its beginning.
  m_pLine->setCursorPosition(0);
}

std::wstring CEditUI::GetPromptText() const {
  return m_sPrompt;
}

void CEditUI::SetPromptText(const std::wstring& prompt) {
  m_sPrompt = prompt;
  if (m_pLine) m_pLine->setPlaceholderText(QString::fromStdWString(prompt));
}

bool CEditUI::IsPasswordMode() const {
  return m_bPassword;
}

void CEditUI::SetPasswordMode(bool password) {
  m_bPassword = password;
  if (m_pLine) m_pLine->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
}

UINT CEditUI::GetMaxChar() const {
  return static_cast<UINT>(m_iMaxChar);
}

void CEditUI::SetMaxChar(UINT max) {
  m_iMaxChar = max == 0 || max > 32767 ? 32767 : static_cast<int>(max);
  if (m_pLine) m_pLine->setMaxLength(m_iMaxChar);
}

bool CEditUI::IsReadOnly() const {
  return m_bReadOnly;
}

void CEditUI::SetReadOnly(bool readOnly) {
  m_bReadOnly = readOnly;
  if (m_pLine) m_pLine->setReadOnly(readOnly);
}

void CEditUI::SetNativeEditBkColor(DWORD argb) {
  m_dwNativeBkColor = argb;
  RefreshLook();
}

void CEditUI::SetEnabled(bool enabled) {
  CControlUI::SetEnabled(enabled);
  if (m_pLine) m_pLine->setEnabled(enabled);
  RefreshLook();  // the text colour follows the state
}

void CEditUI::SetFont(int id) {
  CControlUI::SetFont(id);
  RefreshLook();
}

void CEditUI::SetTextColor(DWORD argb) {
  CControlUI::SetTextColor(argb);
  RefreshLook();
}

void CEditUI::SetManager(CPaintManagerUI* manager, CControlUI* parent) {
  CControlUI::SetManager(manager, parent);
  RefreshLook();
}

void CEditUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"password") {
    SetPasswordMode(ParseBool(value));
  } else if (name == L"maxchar") {
    SetMaxChar(static_cast<UINT>(ParseInt(value)));
  } else if (name == L"readonly") {
    SetReadOnly(ParseBool(value));
  } else if (name == L"nativebkcolor") {
    SetNativeEditBkColor(ParseColor(value));
  } else {
    CControlUI::SetAttribute(name, value);
    if (name == L"textpadding" || name == L"bordersize" || name == L"disabledtextcolor" ||
        name == L"align")
      RefreshLook();
  }
}

void CEditUI::SetPos(const RECT& rc) {
  CControlUI::SetPos(rc);
  if (m_pLine) m_pLine->setGeometry(EditorArea());
}

void CEditUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_BUTTONDOWN && IsEnabled()) {
    SetFocus();
    return;
  }
  // Characters that reach the edit through the window rather than its own editor.
  if (event.Type == UIEVENT_CHAR && IsEnabled() && !IsReadOnly()) {
    if (event.chKey == L'\b')
      GetLineEdit()->backspace();
    else if (event.chKey >= 0x20)
      GetLineEdit()->insert(QString(QChar(event.chKey)));
    return;
  }
  CControlUI::DoEvent(event);
}

void CEditUI::PaintBorder(QPainter& painter) {
  CControlUI::PaintBorder(painter);
}

// The look is taken when the edit is set up or changed (not when the window's fonts
// change later), and an editor made later gets the look of that moment.
void CEditUI::RefreshLook() {
  m_look.nativeBkColor = m_dwNativeBkColor;
  m_look.textColor = ResolveTextColor();
  if (m_pManager) m_look.font = m_pManager->GetDrawingFont(m_iFont);
  m_look.align = Qt::AlignVCenter;
  if (m_uTextStyle & DT_CENTER)
    m_look.align |= Qt::AlignHCenter;
  else if (m_uTextStyle & DT_RIGHT)
    m_look.align |= Qt::AlignRight;
  else
    m_look.align |= Qt::AlignLeft;
  if (!m_pLine) return;
  ApplyLook();
  if (m_rcItem.Width() > 0) SetPos(m_rcItem);
}

void CEditUI::ApplyLook() {
  QPalette palette = m_pLine->palette();
  palette.setColor(QPalette::Base,
                   m_look.nativeBkColor ? ToColor(m_look.nativeBkColor) : Qt::transparent);
  palette.setColor(QPalette::Window, Qt::transparent);
  const QColor text = ToTextColor(m_look.textColor);
  palette.setColor(QPalette::Active, QPalette::Text, text);
  palette.setColor(QPalette::Inactive, QPalette::Text, text);
  palette.setColor(QPalette::Disabled, QPalette::Text, text);
  // Building a layout refreshes once per attribute; a change of font or palette lays the
  // editor's text out again, so only real changes are passed on.
  if (palette != m_pLine->palette()) m_pLine->setPalette(palette);
  if (m_look.font && (*m_look.font != m_pLine->font() || !m_pLine->testAttribute(Qt::WA_SetFont)))
    m_pLine->setFont(*m_look.font);
  if (m_look.align != m_pLine->alignment()) m_pLine->setAlignment(m_look.align);
}

}  // namespace toolkit
