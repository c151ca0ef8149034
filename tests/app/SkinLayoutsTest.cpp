// The skin archive compiled into the program: its entries, and every layout built as
// a window in both languages with the size and the controls the windows rely on.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <memory>
#include <set>
#include <span>
#include <vector>

#include "MorvaneToolForWBF/ui/MyButton.h"
#include "MorvaneToolForWBF/ui/MyRichEditUI.h"
#include "platform/toolkit/Builder.h"
#include "platform/toolkit/Container.h"
#include "platform/toolkit/Edit.h"
#include "platform/toolkit/GifAnim.h"
#include "platform/toolkit/List.h"
#include "platform/toolkit/PaintManager.h"
#include "platform/toolkit/Resource.h"
#include "platform/toolkit/SkinArchive.h"
#include "platform/toolkit/SkinPixels.h"
#include "tests/app/AppTestSupport.h"

namespace {

using namespace toolkit;
using apptest::TestDialog;

std::set<std::string> ArchiveEntries() {
  const std::shared_ptr<SkinArchive> archive = OpenResourceArchive(kSkinResourceId);
  if (!archive) return {};
  const std::vector<std::string> names = archive->EntryNames();
  return {names.begin(), names.end()};
}

TEST(SkinArchive, HoldsEveryEntryInItsRoot) {
  std::set<std::string> expected = {"UIMorvane.xml",
                                    "UIMorvane_en.xml",
                                    "FP_List_Data.xml",
                                    "FP_List_Data_en.xml",
                                    "UIMsg.xml",
                                    "UIMsg_en.xml",
                                    "UIMenu.xml",
                                    "UIMenu_en.xml",
                                    "UICheckFPName.xml",
                                    "UICheckFPName_en.xml",
                                    "UILogon.xml",
                                    "UILogon_en.xml",
                                    "logo.png",
                                    "max_min.png",
                                    "max_min_h.png",
                                    "info.png",
                                    "ask.png",
                                    "fp.gif",
                                    "sep.png",
                                    "checkbox_checked.png",
                                    "checkbox_unchecked.png",
                                    "del_nor.png",
                                    "del_push.png",
                                    "del_dis.png",
                                    "checked.png",
                                    "unchecked.png",
                                    "fp_add.png",
                                    "fp_clear.png",
                                    "vsbarb.png",
                                    "vsbart.png",
                                    "vsbarthumb.png",
                                    "1.ico",
                                    "2.jpg",
                                    "quellet.png",
                                    "close.png",
                                    "nor.png",
                                    "file.png",
                                    "file_hot.png",
                                    "checkbox.png",
                                    "max_min_restore_close.png",
                                    "max_min_restore_close_h.png"};
  // Every PNG picture also has its decoded pixels.
  for (const std::string& name : std::set<std::string>(expected))
    if (name.ends_with(".png")) expected.insert(name + std::string(skinpixels::kSuffix));
  EXPECT_EQ(ArchiveEntries(), expected);
}

// What the skin's build decoded is what the picture decodes to now, pixel for pixel and
// in the same format, and it is drawn where it lies in the program.
TEST(SkinArchive, DecodedPixelsAreThePicturesAndLieReadyToDraw) {
  const std::span<const unsigned char> resource = FindResource("ZIPRES", kSkinResourceId);
  const std::shared_ptr<SkinArchive> archive = OpenResourceArchive(kSkinResourceId);
  ASSERT_TRUE(archive);
  CPaintManagerUI manager;
  ASSERT_TRUE(manager.OpenSkinResource(kSkinResourceId));
  int pictures = 0;
  for (const std::string& name : ArchiveEntries()) {
    if (!name.ends_with(".png")) continue;
    ++pictures;
    std::vector<unsigned char> png;
    ASSERT_TRUE(archive->Read(name, png)) << name;
    const QImage decoded = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG");
    const QImage& drawn = manager.GetImage(QString::fromStdString(name).toStdWString());
    EXPECT_EQ(drawn.format(), decoded.format()) << name;
    EXPECT_TRUE(drawn == decoded) << name;
    const auto* bits = reinterpret_cast<const unsigned char*>(drawn.constBits());
    EXPECT_TRUE(bits > resource.data() && bits < resource.data() + resource.size()) << name;
  }
  EXPECT_GT(pictures, 0);
}

struct LayoutCase {
  const wchar_t* stem;
  SIZE chinese, english;
  std::vector<const wchar_t*> names;  // controls the program looks up by name
};

class SkinLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SkinLayouts, BuildAtTheirSizeWithEveryNamedControl) {
  const LayoutCase& c = GetParam();
  for (bool english : {false, true}) {
    apptest::LanguageScope language(english);
    TestDialog window(c.stem, kSkinResourceId);
    apptest::OpenModeless(window);
    EXPECT_EQ(window.PaintManager().GetClientSize(), english ? c.english : c.chinese)
        << (english ? "English " : "Chinese ");
    for (const wchar_t* name : c.names)
      EXPECT_NE(window.Find(name), nullptr)
          << QString::fromWCharArray(name).toStdString()
          << (english ? " in the English file" : " in the Chinese file");
    apptest::CloseAndSettle(window);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, SkinLayouts,
    ::testing::Values(
        LayoutCase{L"UIMsg",
                   {400, 200},
                   {400, 280},
                   {L"caption", L"closebtn", L"msgIcon", L"msgText", L"confirmBtn", L"cancelBtn"}},
        LayoutCase{L"UIMenu", {110, 60}, {110, 60}, {L"copyConEle", L"pasteConEle"}},
        LayoutCase{L"UICheckFPName",
                   {320, 240},
                   {320, 240},
                   {L"checkNameTitle", L"closebtn", L"checkFPNameEdit", L"checkFPNameConfirmBtn",
                    L"checkFPNameCancelBtn"}},
        LayoutCase{L"UILogon",
                   {350, 305},
                   {350, 305},
                   {L"closebtn", L"logonMsgText", L"fpEnrollGifAnimation", L"pinLogonMyBtn"}},
        LayoutCase{
            L"FP_List_Data",
            {444, 26},
            {646, 26},
            {L"fpItemFidLabel", L"fpItemNameBtn", L"fpItemNameEdit", L"fpItemCryptCheckBox",
             L"fpItemCryptText", L"fpItemWBFCheckBox", L"fpItemWBFText", L"fpItemDeleteBtn"}},
        LayoutCase{L"UIMorvane",
                   {500, 449},
                   {700, 450},
                   {L"minbtn",
                    L"closebtn",
                    L"fpWBFOption",
                    L"fpCryptoOption",
                    L"pinOption",
                    L"keyOption",
                    L"mainTab",
                    L"fpWbfEnrollMsgText",
                    L"fpWbfEnrollTimeText",
                    L"fpWBFList",
                    L"fpWbfAddBtn",
                    L"fpWbfClearBtn",
                    L"fpCryptoEnrollMsgText",
                    L"fpCryptoEnrollTimeText",
                    L"fpCryptoList",
                    L"fpCryptoAddBtn",
                    L"changePINTips",
                    L"pinOldEdit",
                    L"pinNewEdit",
                    L"pinConfirmEdit",
                    L"pinChangeMyBtn",
                    L"keyCreateBtn",
                    L"keyRecoverBtn",
                    L"keyMnemonicRichEdit"}}),
    [](const auto& info) { return apptest::CaseName(info.param.stem); });

TEST(SkinLayouts, ManagementWindowControlsHaveTheirKinds) {
  for (bool english : {false, true}) {
    apptest::LanguageScope language(english);
    TestDialog window(L"UIMorvane", kSkinResourceId);
    apptest::OpenModeless(window);
    auto* tab = dynamic_cast<CTabLayoutUI*>(window.Find(L"mainTab"));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetCount(), 4);
    EXPECT_EQ(tab->GetCurSel(), 0);
    EXPECT_TRUE(static_cast<COptionUI*>(window.Find(L"fpWBFOption"))->IsSelected());
    for (const wchar_t* option : {L"fpWBFOption", L"fpCryptoOption", L"pinOption", L"keyOption"})
      EXPECT_EQ(static_cast<COptionUI*>(window.Find(option))->GetGroup(), L"switch");
    for (const wchar_t* pin : {L"pinOldEdit", L"pinNewEdit", L"pinConfirmEdit"}) {
      auto* edit = dynamic_cast<CEditUI*>(window.Find(pin));
      ASSERT_NE(edit, nullptr);
      EXPECT_TRUE(edit->IsPasswordMode());
      EXPECT_EQ(edit->GetMaxChar(), 16u);
    }
    for (const wchar_t* button : {L"pinChangeMyBtn", L"keyCreateBtn", L"keyRecoverBtn"})
      EXPECT_NE(dynamic_cast<CMyButton*>(window.Find(button)), nullptr);
    auto* mnemonic = dynamic_cast<CMyRichEditUI*>(window.Find(L"keyMnemonicRichEdit"));
    ASSERT_NE(mnemonic, nullptr);
    EXPECT_EQ(mnemonic->GetText(), MnemonicPlaceholder());
    EXPECT_EQ(mnemonic->GetTextColor(), 0xFF808080u);
    for (const wchar_t* list : {L"fpWBFList", L"fpCryptoList"})
      EXPECT_NE(dynamic_cast<CListUI*>(window.Find(list)), nullptr);
    apptest::CloseAndSettle(window);
  }
}

TEST(SkinLayouts, RowFileMergesItsWindowSettingsIntoTheManagementWindow) {
  for (bool english : {false, true}) {
    apptest::LanguageScope language(english);
    TestDialog window(L"UIMorvane", kSkinResourceId);
    apptest::OpenModeless(window);
    CPaintManagerUI& pm = window.PaintManager();
    EXPECT_EQ(pm.GetCaptionRect(), (RECT{0, 0, 0, 60}));
    EXPECT_EQ(pm.GetSizeBox(), (RECT{4, 4, 4, 4}));
    EXPECT_EQ(pm.GetFont(1).pixelSize(), 18);

    CDialogBuilder builder;
    std::unique_ptr<CControlUI> row(
        builder.Create(english ? L"FP_List_Data_en.xml" : L"FP_List_Data.xml", &window, &pm));
    ASSERT_NE(row, nullptr);
    EXPECT_NE(dynamic_cast<CListContainerElementUI*>(row.get()), nullptr);
    EXPECT_EQ(pm.GetCaptionRect(), (RECT{0, 5, 0, 100}));
    EXPECT_EQ(pm.GetSizeBox(), (RECT{0, 0, 0, 0}));
    EXPECT_EQ(pm.GetFont(1).pixelSize(), 14);
    EXPECT_EQ(pm.GetFont(1).family(), english ? "Microsoft YaHei" : "微软雅黑");
    EXPECT_EQ(pm.GetClientSize(), english ? (SIZE{700, 450}) : (SIZE{500, 449}));
    apptest::CloseAndSettle(window);
  }
}

TEST(SkinLayouts, AuthenticationAnimationUsesTheEightFrameGif) {
  TestDialog window(L"UILogon", kSkinResourceId);
  apptest::OpenModeless(window);
  auto* gif = dynamic_cast<CGifAnimUI*>(window.Find(L"fpEnrollGifAnimation"));
  ASSERT_NE(gif, nullptr);
  EXPECT_EQ(gif->GetFrameCount(), 8);
  apptest::CloseAndSettle(window);
}

}  // namespace
