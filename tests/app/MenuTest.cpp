// The Copy / Paste menu: it hands entry clicks to its owner, closes on losing the
// focus, and deletes itself once its window is gone.
#include <gtest/gtest.h>

#include "MorvaneToolForWBF/ui/MenuUI.h"
#include "platform/toolkit/List.h"
#include "tests/app/AppTestSupport.h"

namespace {

using namespace toolkit;
namespace drive = toolkit::testing;
using apptest::TestDialog;

// Opens the menu over a modeless owner dialog and checks both what reaches the owner and when the
// menu object goes away. The menu frees itself, so no test deletes it; the tests watch a flag set
// by this subclass's destructor or, for a menu opened by its own static function, the alive token.
// Deletion follows the close only after more events have run, so the tests settle until it shows
// and leave the pointer alone from then on.
class TrackedMenu : public CMenuUI {
 public:
  explicit TrackedMenu(bool* deleted) : CMenuUI(L"UIMenu.xml"), deleted_(deleted) {}
  ~TrackedMenu() override { *deleted_ = true; }

 private:
  // Written by the destructor, so the flag must outlive the menu; tests wait for the deletion
  // before the fixture that holds the flag goes.
  bool* deleted_;
};

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override { apptest::OpenModeless(owner_); }
  void TearDown() override { apptest::CloseAndSettle(owner_); }

  // Returns a pointer that is good only until the menu closes and deletes itself. The owner is set
  // before the window is created, so it is in place for the first event.
  TrackedMenu* OpenTracked() {
    auto* menu = new TrackedMenu(&deleted_);
    menu->SetOwner(&owner_);
    menu->Create(owner_.GetHWND(), L"Menu", 0x10CF0000, 0x00000100);
    menu->ShowWindow(true, true);
    drive::ProcessEvents();
    return menu;
  }
  // Names the senders of one notification type in the order they arrived, so comparing with a
  // one-element list also rules out duplicates.
  std::vector<std::wstring> OwnerSaw(const std::wstring& type) const {
    std::vector<std::wstring> senders;
    for (const auto& seen : owner_.notifications)
      if (seen.type == type) senders.push_back(seen.sender);
    return senders;
  }

  TestDialog owner_{L"UITestBase"};
  bool deleted_ = false;
};

TEST_F(MenuTest, EntryClickGoesToTheOwnerAndClosesTheMenu) {
  for (const wchar_t* entry : {L"copyConEle", L"pasteConEle"}) {
    // The flag and the owner's log are shared by both rounds, so each round starts with them
    // cleared.
    deleted_ = false;
    owner_.notifications.clear();
    TrackedMenu* menu = OpenTracked();
    drive::Click(menu->PaintManager().FindControl(entry));
    EXPECT_EQ(OwnerSaw(DUI_MSGTYPE_ITEMCLICK), std::vector<std::wstring>{entry});
    EXPECT_TRUE(apptest::SettleUntil([&] { return deleted_; })) << "the menu deletes itself";
  }
}

TEST_F(MenuTest, SeparatorClickDoesNothing) {
  TrackedMenu* menu = OpenTracked();
  CListUI* list = nullptr;
  // Climbs from a known entry through its parents until one turns out to be the list, so the
  // list's own name is not needed.
  for (CControlUI* c = menu->PaintManager().FindControl(L"copyConEle"); c != nullptr && !list;
       c = c->GetParent())
    list = dynamic_cast<CListUI*>(c);
  ASSERT_NE(list, nullptr);
  // Index 1 is the line between the Copy and Paste entries.
  CControlUI* separator = list->GetItemAt(1);
  ASSERT_NE(separator, nullptr);
  drive::Click(separator);
  drive::ProcessEvents();
  EXPECT_TRUE(OwnerSaw(DUI_MSGTYPE_ITEMCLICK).empty());
  EXPECT_FALSE(deleted_);
  EXPECT_FALSE(menu->IsClosed());
  // The menu is still open, so it is closed and awaited here; otherwise its destructor could write
  // to a flag that is gone.
  drive::PressKey(*menu, VK_ESCAPE);
  EXPECT_TRUE(apptest::SettleUntil([&] { return deleted_; }));
}

TEST_F(MenuTest, LosingTheFocusClosesWithoutAction) {
  TrackedMenu* menu = OpenTracked();
  EXPECT_EQ(menu->SendMessage(WM_KILLFOCUS), 0);
  // The owner is let go at once, while the object still exists; the deletion comes later, which is
  // why the menu can still be read here.
  EXPECT_EQ(menu->GetOwner(), nullptr);
  EXPECT_TRUE(apptest::SettleUntil([&] { return deleted_; }));
  EXPECT_TRUE(OwnerSaw(DUI_MSGTYPE_ITEMCLICK).empty());
}

TEST_F(MenuTest, ActivatingAnotherWindowClosesIt) {
  OpenTracked();
  owner_.ShowWindow(true, true);  // the user clicks into the owner
  EXPECT_TRUE(apptest::SettleUntil([&] { return deleted_; }));
  EXPECT_TRUE(OwnerSaw(DUI_MSGTYPE_ITEMCLICK).empty());
}

class MenuLanguage : public ::testing::TestWithParam<bool> {};

TEST_P(MenuLanguage, OpensAtTheGivenCornerWithItsTexts) {
  apptest::LanguageScope language(GetParam());
  TestDialog owner(L"UITestBase");
  apptest::OpenModeless(owner);
  // Near the bottom-right corner of any screen: the menu is not pulled back into view.
  const POINT corner{3000, 2000};
  CMenuUI* menu = CMenuUI::Open(&owner, corner);
  drive::ProcessEvents();
  // Taken while the menu lives. The shared pointer keeps the flag readable after the menu is
  // deleted, when it turns false.
  const std::shared_ptr<const bool> alive = menu->AliveToken();
  EXPECT_EQ(menu->GetWindowClassName(), L"DUIMenu");
  EXPECT_EQ(menu->GetSkinFile(), GetParam() ? L"UIMenu_en.xml" : L"UIMenu.xml");
  EXPECT_EQ(menu->GetOwner(), &owner);
  EXPECT_EQ(menu->GetWindowRect().left, corner.x);
  EXPECT_EQ(menu->GetWindowRect().top, corner.y);
  EXPECT_EQ(menu->PaintManager().GetClientSize(), (SIZE{110, 60}));
  auto label = [&](const wchar_t* entry) {
    // An entry is a container, and its text sits in its first child.
    auto* element = static_cast<CContainerUI*>(menu->PaintManager().FindControl(entry));
    return element->GetItemAt(0)->GetText();
  };
  EXPECT_EQ(label(L"copyConEle"), GetParam() ? L"Copy" : L"复制");
  EXPECT_EQ(label(L"pasteConEle"), GetParam() ? L"Paste" : L"粘贴");
  EXPECT_TRUE(menu->IsWindowVisible());

  drive::PressKey(*menu, VK_ESCAPE);  // the common rule: Escape closes with 2
  EXPECT_TRUE(apptest::SettleUntil([&] { return !*alive; }));
  apptest::CloseAndSettle(owner);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, MenuLanguage, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "English" : "Chinese"; });

}  // namespace
