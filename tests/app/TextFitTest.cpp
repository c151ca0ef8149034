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

#include "platform/toolkit/Container.h"
#include "platform/toolkit/FontSubstitutions.h"
#include "platform/toolkit/Resource.h"
#include "tests/app/AppTestSupport.h"

namespace {

using namespace toolkit;
using apptest::TestDialog;

struct Misfit {
  std::wstring what;
};

// Calls `visit` for every control in the tree; tab pages are selected one by one so
// that the controls of each page are laid out when they are measured.
void ForEachLaidOutControl(CControlUI* control, const std::function<void()>& flush,
                           const std::function<void(CControlUI*)>& visit) {
  if (control == nullptr) return;
  visit(control);
  auto* container = dynamic_cast<CContainerUI*>(control);
  if (container == nullptr) return;
  auto* tab = dynamic_cast<CTabLayoutUI*>(control);
  const int selected = tab ? tab->GetCurSel() : -1;
  for (int i = 0; i < container->GetCount(); ++i) {
    if (tab) {
      tab->SelectItem(i);
      flush();
    }
    ForEachLaidOutControl(container->GetItemAt(i), flush, visit);
  }
  if (tab && selected >= 0) tab->SelectItem(selected);
}

// What of `control`'s text does not fit the area it is drawn in, or empty.
std::wstring MisfitOf(CControlUI* control, CPaintManagerUI& pm) {
  const std::wstring text = control->GetText();
  if (text.empty() || !control->IsVisible()) return {};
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
  const QFont font = pm.GetFont(control->GetFont());
  const QFontMetrics metrics(font);
  const QString qtext = QString::fromStdWString(text);
  const UINT style = control->GetTextStyle();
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
    ForEachLaidOutControl(
        pm.GetRoot(), [&] { pm.FlushLayout(); },
        [&](CControlUI* control) {
          if (!control->GetText().empty() && control->IsVisible()) ++measured;
          const std::wstring misfit = MisfitOf(control, pm);
          EXPECT_TRUE(misfit.empty()) << (english ? "English: " : "Chinese: ")
                                      << QString::fromStdWString(misfit).toStdString();
        });
    EXPECT_GT(measured, 0) << "no static text was measured";
    apptest::CloseAndSettle(window);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, TextFit,
                         ::testing::Values(L"UIMorvane", L"UIMsg", L"UIMenu", L"UICheckFPName",
                                           L"UILogon", L"FP_List_Data"),
                         [](const auto& info) { return apptest::CaseName(info.param); });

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
