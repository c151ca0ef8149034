// Every static text of every layout fits its control in both languages, measured in the
// faces the fonts resolve to on this system.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QString>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "MorvaneToolForWBF/logon/LogonWin.h"
#include "MorvaneToolForWBF/texts/Texts.h"
#include "MorvaneToolForWBF/wbf/WbfEnrol.h"
#include "common/Dev/DevErrorText.h"
#include "common/Dev/device.h"
#include "platform/toolkit/Container.h"
#include "platform/toolkit/FontSubstitutions.h"
#include "platform/toolkit/Render.h"
#include "platform/toolkit/Resource.h"
#include "tests/app/AppTestSupport.h"

namespace {

using namespace toolkit;
using apptest::TestDialog;

struct Misfit {
  std::wstring what;
};

// What of `control`'s text does not fit the area it is drawn in, or empty. Texts are
// measured in the font the toolkit draws them in, which it may shrink a little, never
// below its readable floor; a text that needs less fails here.
std::wstring MisfitOf(CControlUI* control, CPaintManagerUI& pm, bool evenHidden = false) {
  const std::wstring text = control->GetText();
  if (text.empty() || (!control->IsVisible() && !evenHidden)) return {};
  const RECT pos = control->GetPos();
  const RECT pad = control->GetTextPadding();
  int width = pos.Width() - pad.left - pad.right;
  int height = pos.Height() - pad.top - pad.bottom;
  if (control->GetClass() == L"Edit") {
    // The line editor keeps a margin of its own inside the border.
    const RECT border = control->GetBorderSize();
    width -= border.left + border.right + 4;
    height -= border.top + border.bottom;
  }
  const QString qtext = QString::fromStdWString(text);
  const UINT style = control->GetTextStyle();
  QFont font = pm.GetFont(control->GetFont());
  // The line editor scrolls its text; everything else is drawn by the toolkit.
  if (control->GetClass() != L"Edit")
    font = FitFontToArea(font, qtext, QSize(width, height), (style & DT_WORDBREAK) != 0);
  const QFontMetrics metrics(font);
  // Width: the advance of the text, or of its widest wrapped line.
  const QRect block = (style & DT_WORDBREAK)
                          ? metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, qtext)
                          : QRect(0, 0, metrics.horizontalAdvance(qtext), metrics.height());
  // Height: the ink of the glyphs. A single line whose line box is taller than the
  // area is placed by its ink, so the ink alone must fit; several wrapped lines are
  // placed by their line boxes, aligned as the control says.
  const QRect ink = metrics.tightBoundingRect(qtext);
  const int needWidth = block.width();
  int needHeight = ink.height();
  bool heightFits = needHeight <= height;
  if ((style & DT_WORDBREAK) && metrics.horizontalAdvance(qtext) > width) {
    const int lines = std::max(1, (block.height() + metrics.leading()) / metrics.lineSpacing());
    int blockTop = 0;
    if (style & DT_VCENTER) blockTop = (height - block.height()) / 2;
    if (style & DT_BOTTOM) blockTop = height - block.height();
    const int inkTop = blockTop + metrics.ascent() + ink.top();
    const int inkBottom =
        blockTop + (lines - 1) * metrics.lineSpacing() + metrics.ascent() + ink.bottom();
    heightFits = inkTop >= 0 && inkBottom <= height;
    needHeight = inkBottom - std::min(inkTop, 0);
  }
  if (needWidth <= width && heightFits) return {};
  return control->GetClass() + L" \"" + control->GetName() + L"\" text \"" + text + L"\" needs " +
         std::to_wstring(needWidth) + L"x" + std::to_wstring(needHeight) + L" in " +
         std::to_wstring(width) + L"x" + std::to_wstring(height) + L" (" +
         QFontInfo(font).family().toStdWString() + L" " + std::to_wstring(font.pixelSize()) +
         L" px)";
}

class TextFit : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(TextFit, EveryStaticTextFitsItsControl) {
  for (bool english : {false, true}) {
    apptest::LanguageScope language(english);
    TestDialog window(GetParam(), kSkinResourceId);
    apptest::OpenModeless(window);
    CPaintManagerUI& pm = window.PaintManager();
    int measured = 0;
    apptest::ForEachControl(
        pm.GetRoot(),
        [&](CControlUI* control) {
          if (!control->GetText().empty() && control->IsVisible()) ++measured;
          const std::wstring misfit = MisfitOf(control, pm);
          EXPECT_TRUE(misfit.empty()) << (english ? "English: " : "Chinese: ")
                                      << QString::fromStdWString(misfit).toStdString();
        },
        [&] { pm.FlushLayout(); });
    EXPECT_GT(measured, 0) << "no static text was measured";
    apptest::CloseAndSettle(window);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, TextFit,
                         ::testing::Values(L"UIMorvane", L"UIMsg", L"UIMenu", L"UICheckFPName",
                                           L"UILogon", L"FP_List_Data"),
                         [](const auto& info) { return apptest::CaseName(info.param); });

// A text the program puts into a control while it runs.
struct RunTimeText {
  const wchar_t* control;
  std::wstring text;
};

// Puts each text into its control and measures it there, whether or not the control
// is shown at the moment.
void ExpectRunTimeTextsFit(CPaintManagerUI& pm, const std::vector<RunTimeText>& texts,
                           bool english) {
  for (const RunTimeText& t : texts) {
    CControlUI* control = pm.FindControl(t.control);
    ASSERT_NE(control, nullptr) << QString::fromWCharArray(t.control).toStdString();
    const bool shown = control->IsVisible();
    control->SetVisible(true);
    control->SetText(t.text);
    pm.FlushLayout();
    const std::wstring misfit = MisfitOf(control, pm, true);
    EXPECT_TRUE(misfit.empty()) << (english ? "English: " : "Chinese: ")
                                << QString::fromStdWString(misfit).toStdString();
    control->SetVisible(shown);
  }
}

std::vector<RunTimeText> ManagementTexts() {
  namespace t = texts;
  std::vector<RunTimeText> list = {
      {L"changePINTips", t::FirstUsePinTip()},
      {L"changePINTips", t::NormalPinTip()},
  };
  for (const wchar_t* page : {L"fpCryptoEnrollMsgText", L"fpWbfEnrollMsgText"}) {
    for (bool plain : {true, false}) {
      list.push_back({page, t::PressFinger(plain)});
      list.push_back({page, t::Format(t::PressAgain(plain), 4, 4)});
    }
    for (const wchar_t* text : {t::ThreadConnectFailed(), t::TimedOut(), t::TimedOutStopFailed()})
      list.push_back({page, text});
  }
  for (WbfPrompt prompt : {WbfPrompt::First, WbfPrompt::MoreData, WbfPrompt::BadCapture})
    list.push_back({L"fpWbfEnrollMsgText", WbfPromptText(prompt, 4, 4)});
  return list;
}

std::vector<RunTimeText> LogonTexts() {
  namespace t = texts::logon;
  const std::wstring deviceError = GetDevErrorText(FPDEV_NOT_CONNECTED);
  std::vector<RunTimeText> list = {
      {L"pinLogonMyBtn", t::ToPassword()},
      {L"pinLogonMyBtn", t::ToFingerprint()},
      {L"logonPromptText", t::Prompt()},
      {L"fpLogonBtn", t::Verify()},
      {L"logonNoticeText", t::PinLength()},
      {L"logonNoticeText", texts::Format(t::ConnectFailed(), deviceError.c_str())},
      {L"logonNoticeText", texts::Format(t::WrongPin(), 3)},
      {L"logonNoticeText", t::PinLocked()},
      {L"logonNoticeText", texts::Format(t::VerifyFailed(), deviceError.c_str())},
  };
  for (const wchar_t* text : {t::PlaceFinger(), t::MatchLocked(), t::MatchNoPermission(),
                              t::NoFingerprints(), t::NoneBound(), t::NoMatch()})
    list.push_back({L"logonMsgText", text});
  return list;
}

TEST(RunTimeTextFit, ManagementRunTimeTextsFitTheirControls) {
  for (bool english : {false, true}) {
    apptest::LanguageScope language(english);
    TestDialog window(L"UIMorvane", kSkinResourceId);
    apptest::OpenModeless(window);
    ExpectRunTimeTextsFit(window.PaintManager(), ManagementTexts(), english);
    apptest::CloseAndSettle(window);
  }
}

// The authentication window as it opens, with the fonts its code gives the controls.
TEST(RunTimeTextFit, AuthenticationRunTimeTextsFitTheirControls) {
  for (bool english : {false, true}) {
    apptest::LanguageScope language(english);
    CFPDev session("/nonexistent/SKF.dll");  // never asked: nothing here verifies
    CLogonWin window(&session);
    apptest::OpenModeless(window);
    ExpectRunTimeTextsFit(window.PaintManager(), LogonTexts(), english);
    apptest::CloseAndSettle(window);
  }
}

// The named faces of the layouts resolve to installed faces through the substitution
// table, never to whatever fontconfig would pick for an unknown name.
TEST(FontSubstitutions, LayoutFacesResolveToTheirSubstitutes) {
  InstallFontSubstitutions();
  for (const FontSubstitution& entry : FontSubstitutionTable()) {
    QFont font(QString::fromUtf8(entry.face));
    font.setPixelSize(12);
    const QString resolved = QFontInfo(font).family();
    EXPECT_EQ(resolved, QString::fromUtf8(entry.substitutes.front()))
        << entry.face << " resolved to " << resolved.toStdString();
  }
}

}  // namespace
