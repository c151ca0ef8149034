#include "Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QTextEdit>

#include "Button.h"
#include "Container.h"
#include "ControlView.h"
#include "Edit.h"
#include "GifAnim.h"
#include "HooksInternal.h"
#include "List.h"
#include "PaintManager.h"
#include "RichEdit.h"
#include "WindowHost.h"
#include "WindowImplBase.h"

namespace toolkit {
namespace {

bool IsStaticText(const CControlUI* control) {
  return dynamic_cast<const CLabelUI*>(control) != nullptr &&
         dynamic_cast<const CButtonUI*>(control) == nullptr;
}

bool IsEditor(const CControlUI* control) {
  return dynamic_cast<const CEditUI*>(control) || dynamic_cast<const CRichEditUI*>(control);
}

// An edit's native editor, or null while it is not made: until then the edit's own view
// stands for it.
const QWidget* NativeEditorOf(const CControlUI* control) {
  if (auto* edit = dynamic_cast<const CEditUI*>(control)) return edit->ExistingLineEdit();
  if (auto* rich = dynamic_cast<const CRichEditUI*>(control)) return rich->ExistingTextEdit();
  return nullptr;
}

// Controls a person operates: they always get a name, the skin name at the least.
bool IsOperable(const CControlUI* control) {
  return dynamic_cast<const CButtonUI*>(control) || IsEditor(control);
}

QAccessible::Role RoleOf(const CControlUI* control) {
  if (control == nullptr) return QAccessible::NoRole;
  if (dynamic_cast<const CCheckBoxUI*>(control)) return QAccessible::CheckBox;
  if (dynamic_cast<const COptionUI*>(control)) return QAccessible::RadioButton;
  if (dynamic_cast<const CButtonUI*>(control)) return QAccessible::Button;
  if (IsEditor(control)) return QAccessible::EditableText;
  // A message area keeps its role while empty, so that its text, once it comes, is
  // read as a message; only an image without text reads as a picture.
  if (IsStaticText(control))
    return control->GetText().empty() && !control->GetBkImage().empty() ? QAccessible::Graphic
                                                                        : QAccessible::StaticText;
  if (dynamic_cast<const CListContainerElementUI*>(control)) return QAccessible::ListItem;
  if (dynamic_cast<const CListHeaderItemUI*>(control)) return QAccessible::ColumnHeader;
  if (dynamic_cast<const CListUI*>(control)) return QAccessible::List;
  if (dynamic_cast<const CGifAnimUI*>(control)) return QAccessible::Animation;
  return QAccessible::Grouping;
}

// A list row reads as the texts of its cells.
std::wstring RowText(const CControlUI* control) {
  std::wstring text;
  auto append = [&](const std::wstring& part) {
    if (part.empty()) return;
    if (!text.empty()) text += L" ";
    text += part;
  };
  append(control->GetText());
  if (auto* container = dynamic_cast<const CContainerUI*>(control)) {
    for (int i = 0; i < container->GetCount(); ++i) {
      const CControlUI* child = container->GetItemAt(i);
      if (child != nullptr && child->GetOwnVisible()) append(RowText(child));
    }
  }
  return text;
}

class ControlAccessible : public QAccessibleWidget {
 public:
  explicit ControlAccessible(ControlView* view) : QAccessibleWidget(view), m_view(view) {}

  // An editor's view only frames the native editor, which carries role and name; before
  // the editor is made the view reads as the edit.
  QAccessible::Role role() const override {
    const CControlUI* owner = m_view->Owner();
    return NativeEditorOf(owner) ? QAccessible::Grouping : RoleOf(owner);
  }

  QString text(QAccessible::Text which) const override {
    const CControlUI* owner = m_view->Owner();
    if (owner == nullptr) return {};
    if (NativeEditorOf(owner)) return {};
    if (IsEditor(owner) && which == QAccessible::Value) {
      auto* edit = dynamic_cast<const CEditUI*>(owner);
      return edit && edit->IsPasswordMode() ? QString() : QString::fromStdWString(owner->GetText());
    }
    if (which == QAccessible::Name) return QString::fromStdWString(AccessibleNameOf(owner));
    if (which == QAccessible::Description) {
      const std::wstring tip = owner->GetToolTip();
      return tip == AccessibleNameOf(owner) ? QString() : QString::fromStdWString(tip);
    }
    return QAccessibleWidget::text(which);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    const CControlUI* owner = m_view->Owner();
    if (owner == nullptr) return state;
    state.disabled = !owner->IsEnabled();
    state.invisible = !owner->IsVisible();
    if (IsOperable(owner)) {
      state.focusable = owner->IsEnabled() && owner->IsKeyboardEnabled();
      state.focused = owner->IsFocused();
    }
    if (IsEditor(owner) && !NativeEditorOf(owner)) {
      auto* edit = dynamic_cast<const CEditUI*>(owner);
      auto* rich = dynamic_cast<const CRichEditUI*>(owner);
      state.editable = true;
      state.readOnly = edit ? edit->IsReadOnly() : rich->IsReadOnly();
      state.passwordEdit = edit && edit->IsPasswordMode();
      state.multiLine = rich != nullptr;
    }
    if (auto* option = dynamic_cast<const COptionUI*>(owner)) {
      state.checkable = true;
      state.checked = option->IsSelected();
    }
    return state;
  }

  QStringList actionNames() const override {
    const CControlUI* owner = m_view->Owner();
    if (dynamic_cast<const CButtonUI*>(owner) && owner->IsEnabled())
      return {QAccessibleActionInterface::pressAction()};
    return {};
  }

  void doAction(const QString& action) override {
    auto* button = dynamic_cast<CButtonUI*>(m_view->Owner());
    if (button != nullptr && button->IsEnabled() &&
        action == QAccessibleActionInterface::pressAction())
      button->Activate();
  }

 private:
  ControlView* m_view;
};

// The first text drawn in the caption band: the title a frameless window shows.
std::wstring CaptionText(const CControlUI* control, int bandBottom) {
  if (control == nullptr || !control->IsVisible()) return {};
  if (IsStaticText(control) && !control->GetText().empty() && control->GetPos().top < bandBottom)
    return control->GetText();
  if (auto* container = dynamic_cast<const CContainerUI*>(control)) {
    for (int i = 0; i < container->GetCount(); ++i) {
      std::wstring text = CaptionText(container->GetItemAt(i), bandBottom);
      if (!text.empty()) return text;
    }
  }
  return {};
}

// A window reads as a frame, or as a dialog when it has an owner. A dialog is named by
// the title it shows, which is in the window's language; the system title of a box may
// be a fixed identifier.
class WindowAccessible : public QAccessibleWidget {
 public:
  WindowAccessible(WindowHost* host, bool dialog)
      : QAccessibleWidget(host, dialog ? QAccessible::Dialog : QAccessible::Window), m_host(host) {}

  QString text(QAccessible::Text which) const override {
    WindowImplBase* window = m_host->Window();
    if (which == QAccessible::Name && role() == QAccessible::Dialog && window != nullptr) {
      CPaintManagerUI& pm = window->GetPaintManager();
      const std::wstring caption = CaptionText(pm.GetRoot(), pm.GetCaptionRect().bottom);
      if (!caption.empty()) return QString::fromStdWString(caption);
    }
    return QAccessibleWidget::text(which);
  }

 private:
  WindowHost* m_host;
};

void Tell(QWidget* view, QAccessible::Event type) {
  if (auto hook = CurrentAccessibilityEventHook()) hook(view, type);
  QAccessibleEvent event(view, type);
  QAccessible::updateAccessibility(&event);
}

QAccessibleInterface* MakeInterface(const QString&, QObject* object) {
  if (auto* view = dynamic_cast<ControlView*>(object)) return new ControlAccessible(view);
  if (auto* host = dynamic_cast<WindowHost*>(object)) {
    const bool owned = host->Window() != nullptr && host->Window()->GetParentWindow() != nullptr;
    return new WindowAccessible(host, owned);
  }
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(MakeInterface);
    return true;
  }();
  (void)installed;
}

std::wstring AccessibleNameOf(const CControlUI* control) {
  if (control == nullptr) return {};
  if (dynamic_cast<const CListContainerElementUI*>(control)) return RowText(control);
  // An editor's text is its value, not its name.
  if (!IsEditor(control) && !control->GetText().empty()) return control->GetText();
  // The skin's accessible name comes before the tooltip: a tooltip may be in the other
  // language, the accessible name is always in the layout's own.
  if (!control->GetAccessibleName().empty()) return control->GetAccessibleName();
  if (!control->GetToolTip().empty()) return control->GetToolTip();
  if (IsOperable(control)) return control->GetName();
  return {};
}

void AccessibleNameChanged(CControlUI* control, bool textChanged) {
  QWidget* editor = nullptr;
  if (auto* edit = dynamic_cast<CEditUI*>(control)) {
    // An editor not made yet is given its name when it is made (both kinds).
    editor = edit->ExistingLineEdit();
    if (editor == nullptr) return;
  }
  if (auto* rich = dynamic_cast<CRichEditUI*>(control)) {
    editor = rich->ExistingTextEdit();
    if (editor == nullptr) return;
  }
  if (editor != nullptr) {
    editor->setAccessibleName(QString::fromStdWString(AccessibleNameOf(control)));
    return;
  }
  // Only what is on screen is worth telling; controls still being built are not.
  QWidget* view = control->GetView();
  if (view == nullptr || !view->isVisible() || !control->IsVisible()) return;
  Tell(view, QAccessible::NameChanged);
  // A message that changes in front of the user is read out, as a live region is.
  if (textChanged && IsStaticText(control) && !control->GetText().empty()) {
    Tell(view, QAccessible::Alert);
  }
}

void AccessibleFocused(CControlUI* control) {
  // A native editor tells its own focus.
  if (control == nullptr || IsEditor(control)) return;
  QWidget* view = control->GetView();
  if (view == nullptr || !view->isVisible()) return;
  Tell(view, QAccessible::Focus);
}

void AccessibleShown(CControlUI* control) {
  if (!IsStaticText(control) || control->GetText().empty()) return;
  QWidget* view = control->GetView();
  if (view == nullptr || !view->isVisible()) return;
  Tell(view, QAccessible::NameChanged);
  Tell(view, QAccessible::Alert);
}

}  // namespace toolkit
