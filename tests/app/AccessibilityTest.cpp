// What assistive technology reads of the program's layouts: every control a person
// operates has a role and a name in the window's language, messages are announced when
// they change, and Tab walks a page's inputs in reading order.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLineEdit>
#include <QString>
#include <QTextEdit>

#include <functional>
#include <string>
#include <vector>

#include "MorvaneToolForWBF/ui/MsgWin.h"
#include "platform/toolkit/Button.h"
#include "platform/toolkit/Container.h"
#include "platform/toolkit/Edit.h"
#include "platform/toolkit/Resource.h"
#include "platform/toolkit/RichEdit.h"
#include "platform/toolkit/WindowHost.h"
#include "tests/app/AppTestSupport.h"

namespace {

using namespace toolkit;
using apptest::TestDialog;
namespace drive = toolkit::testing;

std::string Utf8(const std::wstring& text) {
  return QString::fromStdWString(text).toStdString();
}

bool HasCjk(const QString& text) {
  for (QChar c : text) {
    if (c.unicode() >= 0x2E80) return true;
  }
  return false;
}

// The widget that assistive technology meets for a control: the native editor of an
// edit, the control's own view otherwise.
QWidget* AccessibleWidgetOf(CControlUI* control) {
  if (auto* edit = dynamic_cast<CEditUI*>(control)) return edit->GetLineEdit();
  if (auto* rich = dynamic_cast<CRichEditUI*>(control)) return rich->GetTextEdit();
  return control->GetView();
}

QAccessible::Role ExpectedRole(CControlUI* control) {
  if (dynamic_cast<CCheckBoxUI*>(control)) return QAccessible::CheckBox;
  if (dynamic_cast<COptionUI*>(control)) return QAccessible::RadioButton;
  if (dynamic_cast<CButtonUI*>(control)) return QAccessible::Button;
  return QAccessible::EditableText;
}

class AccessibleLayouts : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(AccessibleLayouts, EveryOperableControlHasARoleAndAFittingName) {
  for (bool english : {false, true}) {
    apptest::LanguageScope language(english);
    TestDialog window(GetParam(), kSkinResourceId);
    apptest::OpenModeless(window);
    int checked = 0;
    apptest::ForEachControl(window.PaintManager().GetRoot(), [&](CControlUI* control) {
      const bool operable = dynamic_cast<CButtonUI*>(control) || dynamic_cast<CEditUI*>(control) ||
                            dynamic_cast<CRichEditUI*>(control);
      if (!operable) return;
      ++checked;
      const std::string where = (english ? "English " : "Chinese ") + Utf8(control->GetName());
      QAccessibleInterface* iface =
          QAccessible::queryAccessibleInterface(AccessibleWidgetOf(control));
      ASSERT_NE(iface, nullptr) << where;
      EXPECT_EQ(iface->role(), ExpectedRole(control)) << where;
      const QString name = iface->text(QAccessible::Name);
      EXPECT_FALSE(name.isEmpty()) << where;
      // Falling back to the skin's control name means the layout gives no real name.
      EXPECT_NE(name.toStdWString(), control->GetName()) << where;
      if (english) {
        EXPECT_FALSE(HasCjk(name)) << where << " reads " << name.toStdString();
      }
    });
    EXPECT_GT(checked, 0);
    apptest::CloseAndSettle(window);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, AccessibleLayouts,
                         ::testing::Values(L"UIMorvane", L"UIMsg", L"UICheckFPName", L"UILogon",
                                           L"FP_List_Data"),
                         [](const auto& info) { return apptest::CaseName(info.param); });

TEST(Accessibility, StatesAndThePressActionFollowTheControl) {
  apptest::LanguageScope english(true);
  TestDialog window(L"UIMorvane", kSkinResourceId);
  apptest::OpenModeless(window);
  auto* option = dynamic_cast<COptionUI*>(window.Find(L"pinOption"));
  ASSERT_NE(option, nullptr);
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(option->GetView());
  ASSERT_NE(iface, nullptr);
  EXPECT_FALSE(iface->state().checked);
  option->Selected(true);
  EXPECT_TRUE(iface->state().checked);
  option->SetEnabled(false);
  EXPECT_TRUE(iface->state().disabled);

  CControlUI* add = window.Find(L"fpWbfAddBtn");  // on the page shown first
  iface = QAccessible::queryAccessibleInterface(add->GetView());
  ASSERT_NE(iface->actionInterface(), nullptr);
  window.notifications.clear();
  iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_EQ(window.notifications.size(), 1u);
  EXPECT_EQ(window.notifications[0].type, DUI_MSGTYPE_CLICK);
  EXPECT_EQ(window.notifications[0].sender, L"fpWbfAddBtn");
  apptest::CloseAndSettle(window);
}

TEST(Accessibility, WindowsReadAsFramesAndDialogsAndAnEmptyMessageAsText) {
  TestDialog window(L"UIMorvane", kSkinResourceId);
  apptest::OpenModeless(window);
  QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(window.GetHost());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->role(), QAccessible::Window);
  EXPECT_EQ(frame->text(QAccessible::Name), QString("test"));
  QAccessibleInterface* message =
      QAccessible::queryAccessibleInterface(window.Find(L"fpWbfEnrollMsgText")->GetView());
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->role(), QAccessible::StaticText);

  // An owned box is a dialog named by the caption it shows, not by its system title.
  TestDialog box(L"UIMsg", kSkinResourceId);
  apptest::OpenModeless(box, &window);
  box.Find(L"caption")->SetText(L"提示");
  QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(box.GetHost());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->role(), QAccessible::Dialog);
  EXPECT_EQ(dialog->text(QAccessible::Name), QString("提示"));
  apptest::CloseAndSettle(box);
  apptest::CloseAndSettle(window);
}

// Records what the toolkit tells assistive technology.
class AccessibilityEvents {
 public:
  AccessibilityEvents() {
    toolkit::SetAccessibilityEventHook([this](QObject* object, int type) {
      events.push_back({object, static_cast<QAccessible::Event>(type)});
    });
  }
  ~AccessibilityEvents() { toolkit::SetAccessibilityEventHook({}); }
  bool Saw(QObject* object, QAccessible::Event type) const {
    for (const Seen& seen : events) {
      if (seen.object == object && seen.type == type) return true;
    }
    return false;
  }

  struct Seen {
    QObject* object;
    QAccessible::Event type;
  };
  std::vector<Seen> events;
};

TEST(Accessibility, AChangedMessageIsAnnouncedWhileItIsShown) {
  apptest::LanguageScope english(true);
  TestDialog window(L"UIMorvane", kSkinResourceId);
  apptest::OpenModeless(window);
  CControlUI* shown = window.Find(L"fpWbfEnrollMsgText");  // on the page shown first
  CControlUI* hidden = window.Find(L"fpCryptoEnrollMsgText");
  ASSERT_TRUE(shown->IsVisible());
  ASSERT_FALSE(hidden->IsVisible());
  AccessibilityEvents events;
  shown->SetText(L"Please place your finger 1/4");
  hidden->SetText(L"Please place your finger 1/4");
  EXPECT_TRUE(events.Saw(shown->GetView(), QAccessible::NameChanged));
  EXPECT_TRUE(events.Saw(shown->GetView(), QAccessible::Alert));
  EXPECT_FALSE(events.Saw(hidden->GetView(), QAccessible::Alert));
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(shown->GetView());
  EXPECT_EQ(iface->role(), QAccessible::StaticText);
  EXPECT_EQ(iface->text(QAccessible::Name), QString("Please place your finger 1/4"));

  // A message given its text while hidden is told when it is shown.
  shown->SetVisible(false);
  events.events.clear();
  shown->SetText(L"Wrong password, 9 tries left");
  EXPECT_FALSE(events.Saw(shown->GetView(), QAccessible::Alert));
  shown->SetVisible(true);
  EXPECT_TRUE(events.Saw(shown->GetView(), QAccessible::NameChanged));
  EXPECT_TRUE(events.Saw(shown->GetView(), QAccessible::Alert));
  apptest::CloseAndSettle(window);
}

TEST(Accessibility, FocusOnADrawnButtonIsTold) {
  TestDialog window(L"UIMorvane", kSkinResourceId);
  apptest::OpenModeless(window);
  dynamic_cast<CTabLayoutUI*>(window.Find(L"mainTab"))->SelectItem(2);
  toolkit::testing::ProcessEvents();
  window.Find(L"pinConfirmEdit")->SetFocus();
  AccessibilityEvents events;
  toolkit::testing::PressKey(window, VK_TAB);
  CControlUI* button = window.Find(L"pinChangeMyBtn");
  ASSERT_EQ(window.PaintManager().GetFocus(), button);
  EXPECT_TRUE(events.Saw(button->GetView(), QAccessible::Focus));
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(button->GetView())->state().focused);
  apptest::CloseAndSettle(window);
}

struct TabCase {
  const wchar_t* layout;
  int page;  // the page of "mainTab" to show, -1 for a layout without pages
  std::vector<const wchar_t*> order;
};

class TabOrder : public ::testing::TestWithParam<TabCase> {};

TEST_P(TabOrder, TabWalksThePageInputsInReadingOrder) {
  const TabCase& c = GetParam();
  for (bool english : {false, true}) {
    apptest::LanguageScope language(english);
    TestDialog window(c.layout, kSkinResourceId);
    apptest::OpenModeless(window);
    if (c.page >= 0) dynamic_cast<CTabLayoutUI*>(window.Find(L"mainTab"))->SelectItem(c.page);
    toolkit::testing::ProcessEvents();
    window.Find(c.order.front())->SetFocus();
    for (size_t i = 1; i < c.order.size(); ++i) {
      toolkit::testing::PressKey(window, VK_TAB);
      CControlUI* focus = window.PaintManager().GetFocus();
      ASSERT_NE(focus, nullptr);
      EXPECT_EQ(Utf8(focus->GetName()), Utf8(c.order[i])) << "Tab " << i;
    }
    apptest::CloseAndSettle(window);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, TabOrder,
    ::testing::Values(
        TabCase{
            L"UIMorvane", 2, {L"pinOldEdit", L"pinNewEdit", L"pinConfirmEdit", L"pinChangeMyBtn"}},
        TabCase{L"UIMorvane", 3, {L"keyCreateBtn", L"keyRecoverBtn", L"keyMnemonicRichEdit"}},
        TabCase{L"UICheckFPName",
                -1,
                {L"checkFPNameEdit", L"checkFPNameConfirmBtn", L"checkFPNameCancelBtn"}}),
    [](const auto& info) {
      return apptest::CaseName(info.param.layout) + "_" +
             apptest::CaseName(info.param.order.front());
    });

}  // namespace
