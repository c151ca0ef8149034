// Placement of controls, fonts, tab pages and what gets painted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

#include "SkinFixture.h"
#include "platform/toolkit/WindowHost.h"

namespace toolkit {
namespace {

// The id that SetUpTestSuite registers the skin under and that each test opens its window from.
constexpr int kLayoutSkin = 100;

// Mixes fixed, floating, padded and stretching controls so that one window covers the placement
// rules. The floating logo and closebtn take no room from their siblings, and b asks for height 20
// but has a minheight of 28, which wins.
const char* kBoxLayout = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="400,200" caption="0,0,0,40" sizebox="4,4,4,4" bkcolor="#FFF0F0F0">
  <Font id="0" name="DejaVu Sans" size="12" default="true"/>
  <Font id="1" name="DejaVu Sans" size="18" bold="true"/>
  <VerticalLayout>
    <HorizontalLayout name="bar" height="40" bkcolor="#FF3C4652">
      <Text name="logo" float="true" pos="5,5,35,35" bkimage="logo.png"/>
      <Control/>
      <HorizontalLayout name="right" width="68">
        <Button name="closebtn" float="true" pos="35,0,63,17"
                normalimage="file='sprite.png' source='28,0,56,17'"
                hotimage="file='sprite_h.png' source='28,0,56,17'"/>
      </HorizontalLayout>
    </HorizontalLayout>
    <VerticalLayout name="body" inset="10,5,10,5" childpadding="4">
      <Button name="a" height="30" padding="3,2,0,0" bkcolor="#FF0000FF" hotbkcolor="#FFFFFFFF"/>
      <Control name="stretch1"/>
      <Control name="b" height="20" minheight="28"/>
      <Control name="stretch2"/>
    </VerticalLayout>
  </VerticalLayout>
</Window>)";

// The text and the edit border are both red, but the text ends at y 50 and the edit starts at y
// 60, so a test can count red pixels in the text's rows without meeting the border.
const char* kTextLayout = R"(<Window size="200,100" bkcolor="#FFFFFFFF">
  <Font id="0" name="DejaVu Sans" size="20" default="true"/>
  <VerticalLayout>
    <Text name="right" height="50" text="MMMM" textcolor="#FFFF0000" align="right" textpadding="0,0,10,0"/>
    <Edit name="edit" height="30" padding="20,10,20,0" bordersize="2" bordercolor="#FFFF0000"
          focusbordercolor="#FF00FF00"/>
  </VerticalLayout>
</Window>)";

// A face whose line box (29 px at 20 px) is taller than the first text's area.
const char* kTightTextLayout = R"(<Window size="200,100" bkcolor="#FFFFFFFF">
  <Font id="0" name="Noto Sans CJK SC" size="20" default="true"/>
  <VerticalLayout>
    <Text name="tight" height="20" text="AE字" textcolor="#FFFF0000"/>
    <Control height="10"/>
    <Text name="roomy" height="60" text="AE字" textcolor="#FFFF0000" align="center"/>
  </VerticalLayout>
</Window>)";

// Page 1 is selected in the markup, so a tab that ignored selectedid and showed its first page
// would be noticed.
const char* kTabLayout = R"(<Window size="200,100">
  <TabLayout name="tab" selectedid="1">
    <VerticalLayout name="page0"><Button name="b0" height="20"/></VerticalLayout>
    <VerticalLayout name="page1"><Button name="b1" height="20"/></VerticalLayout>
  </TabLayout>
</Window>)";

// Five rows of 20 pixels make 100 pixels of content in a list 60 high, which leaves 40 pixels to
// scroll.
const char* kScrollLayout = R"(<Window size="200,100">
  <VerticalLayout>
    <List name="list" header="hidden" height="60">
      <ListContainerElement name="r0" height="20"/>
      <ListContainerElement name="r1" height="20"/>
      <ListContainerElement name="r2" height="20"/>
      <ListContainerElement name="r3" height="20"/>
      <ListContainerElement name="r4" height="20"/>
    </List>
  </VerticalLayout>
</Window>)";

// The animation starts hidden, so the test can see that loading alone does not start it.
const char* kGifLayout = R"(<Window size="100,100">
  <VerticalLayout><GifAnim name="gif" bkimage="two.gif" visible="false"/></VerticalLayout>
</Window>)";

// A looping 1x1 GIF of two black frames, 100 ms each.
std::string TwoFrameGif() {
  const unsigned char header[] = {'G',  'I', 'F', '8', '9', 'a', 1,   0,   1,  0,
                                  0x80, 0,   0,   0,   0,   0,   255, 255, 255};
  const unsigned char loop[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                'E',  '2',  '.',  '0', 3,   1,   0,   0,   0};
  // The length is passed explicitly because the data holds zero bytes, at which a plain C string
  // would end.
  std::string gif(reinterpret_cast<const char*>(header), sizeof header);
  gif.append(reinterpret_cast<const char*>(loop), sizeof loop);
  for (int i = 0; i < 2; ++i) {
    const unsigned char frame[] = {0x21, 0xF9, 4,    0, 10, 0, 0, 0,        // 100 ms
                                   0x2C, 0,    0,    0, 0,  1, 0, 1, 0, 0,  // 1x1 at 0,0
                                   2,    2,    0x44, 1, 0};
    gif.append(reinterpret_cast<const char*>(frame), sizeof frame);
  }
  gif.push_back(0x3B);
  return gif;
}

// Each state has its own colour, so a single pixel tells which state was painted. The button
// covers x 0..50 and the option x 50..100.
const char* kStatesLayout = R"(<Window size="100,40">
  <HorizontalLayout>
    <Button name="btn" width="50" bkcolor="#FF000001" hotbkcolor="#FF000002"
            pushedbkcolor="#FF000003" disabledbkcolor="#FF000004"/>
    <Option name="opt" width="50" bkcolor="#FF000011" selectedbkcolor="#FF000012"/>
  </HorizontalLayout>
</Window>)";

class LayoutTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, before its first test, so all tests share one registered skin.
  // Both sprites are 56 pixels wide and hold two colours; the source rectangle 28,0,56,17 in the
  // box layout picks the right-hand 28 pixels.
  static void SetUpTestSuite() {
    test::RegisterSkin(kLayoutSkin,
                       {{"box.xml", kBoxLayout},
                        {"text.xml", kTextLayout},
                        {"tab.xml", kTabLayout},
                        {"tight.xml", kTightTextLayout},
                        {"scroll.xml", kScrollLayout},
                        {"gif.xml", kGifLayout},
                        {"states.xml", kStatesLayout},
                        {"two.gif", TwoFrameGif()},
                        {"logo.png", test::MakePng(90, 90, {0xFFFFFF00})},
                        {"sprite.png", test::MakePng(56, 17, {0xFFFF0000, 0xFF00FF00})},
                        {"sprite_h.png", test::MakePng(56, 17, {0xFFFFFF00, 0xFF0000FF})}});
  }
  // Pending events are handled first so that queued layout and repaint work is done before the
  // grab. The alpha byte is forced to FF, so expected values must be written as opaque colours.
  static QRgb Pixel(test::RecordingWindow& window, int x, int y) {
    testing::ProcessEvents();
    return window.GetHost()->grab().toImage().pixel(x, y) | 0xFF000000u;
  }
};

TEST_F(LayoutTest, PlacesFixedStretchingFloatingAndPaddedControls) {
  auto window = test::OpenWindow(kLayoutSkin, L"box.xml");
  CPaintManagerUI& pm = window->Manager();
  EXPECT_EQ(pm.GetClientSize(), (SIZE{400, 200}));
  // Positions are in window coordinates. Body's inset leaves y 45..195, 150 pixels. Taking off a
  // (2 padding + 30), b (28) and three gaps of 4 leaves 78, so each stretching control gets 39:
  // stretch1 is 81..120 and stretch2 is 156..195. In the bar, right is 68 wide and starts at 400 -
  // 68 = 332, so closebtn starts at 332 + 35 = 367.
  struct {
    const wchar_t* name;
    RECT pos;
  } expected[] = {
      {L"bar", {0, 0, 400, 40}},          {L"logo", {5, 5, 35, 35}},
      {L"right", {332, 0, 400, 40}},      {L"closebtn", {367, 0, 395, 17}},
      {L"body", {0, 40, 400, 200}},       {L"a", {13, 47, 390, 77}},
      {L"stretch1", {10, 81, 390, 120}},  {L"b", {10, 124, 390, 152}},
      {L"stretch2", {10, 156, 390, 195}},
  };
  for (const auto& e : expected) {
    CControlUI* control = pm.FindControl(e.name);
    ASSERT_TRUE(control) << control;
    RECT pos = control->GetPos();
    EXPECT_EQ(pos, e.pos) << "control " << QString::fromStdWString(e.name).toStdString() << ": "
                          << pos.left << "," << pos.top << "," << pos.right << "," << pos.bottom;
  }

  // Moving a floating control and hiding a stretching one re-runs the layout.
  pm.FindControl(L"closebtn")->SetFixedXY(SIZE{7, 0});
  // A hidden control gives up its gap as well as its height: b moves up to 81..109, and stretch2
  // takes all that is left, 113..195.
  pm.FindControl(L"stretch1")->SetVisible(false);
  // The new x counts from the parent's left edge, 332 + 7 = 339, and the width of 28 is kept.
  EXPECT_EQ(pm.FindControl(L"closebtn")->GetPos(), (RECT{339, 0, 367, 17}));
  EXPECT_EQ(pm.FindControl(L"stretch2")->GetPos(), (RECT{10, 113, 390, 195}));
}

TEST_F(LayoutTest, UndeclaredFontIdFallsBackToTheDefaultFont) {
  auto window = test::OpenWindow(kLayoutSkin, L"box.xml");
  CPaintManagerUI& pm = window->Manager();
  EXPECT_EQ(pm.GetFont(1).pixelSize(), 18);
  EXPECT_TRUE(pm.GetFont(1).bold());
  // Id 3 is not declared in box.xml, so the lookups below must yield font 0, the one marked
  // default="true".
  EXPECT_FALSE(pm.HasFont(3));
  EXPECT_EQ(pm.GetFont(3), pm.GetFont(0));
  EXPECT_EQ(pm.GetFont(3).pixelSize(), 12);
}

TEST_F(LayoutTest, PaintsColoursSpriteCellsAndHotState) {
  auto window = test::OpenWindow(kLayoutSkin, L"box.xml");
  EXPECT_EQ(Pixel(*window, 200, 20), 0xFF3C4652u);   // caption band colour
  EXPECT_EQ(Pixel(*window, 20, 20), 0xFFFFFF00u);    // logo picture
  // Red here would mean that the left cell was drawn, or the whole sprite squeezed into the
  // button.
  EXPECT_EQ(Pixel(*window, 380, 8), 0xFF00FF00u);    // right cell of the sprite only
  EXPECT_EQ(Pixel(*window, 200, 60), 0xFF0000FFu);   // button background
  // The point lies in stretch1, which has no colour of its own, so the window's shows through.
  EXPECT_EQ(Pixel(*window, 200, 100), 0xFFF0F0F0u);  // window background

  auto* close = static_cast<CButtonUI*>(window->Manager().FindControl(L"closebtn"));
  auto* a = static_cast<CButtonUI*>(window->Manager().FindControl(L"a"));
  // The event goes straight to DoEvent, so the test does not depend on where the real mouse
  // pointer is.
  TEventUI enter;
  enter.Type = UIEVENT_MOUSEENTER;
  close->DoEvent(enter);
  a->DoEvent(enter);
  EXPECT_EQ(Pixel(*window, 380, 8), 0xFF0000FFu);   // hot sprite's right cell
  EXPECT_EQ(Pixel(*window, 200, 60), 0xFFFFFFFFu);  // hot background
  // The button is still hot from the event above and declares no disabledbkcolor, so it must fall
  // back to its plain bkcolor.
  a->SetEnabled(false);
  EXPECT_EQ(Pixel(*window, 200, 60), 0xFF0000FFu);  // a disabled button is never hot
}

TEST_F(LayoutTest, TextHonoursAlignAndPaddingAndBorderFollowsFocus) {
  auto window = test::OpenWindow(kLayoutSkin, L"text.xml");
  // One snapshot serves all three red counts; the border checks further down need fresh grabs,
  // which Pixel takes.
  QImage image = window->GetHost()->grab().toImage();
  auto redIn = [&](int x0, int x1) {
    int count = 0;
    for (int x = x0; x < x1; ++x) {
      for (int y = 0; y < 50; ++y) {
        QColor c = image.pixelColor(x, y);
        // Glyph edges blend with the white background, which raises green and blue, so only
        // strongly red pixels are counted.
        if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++count;
      }
    }
    return count;
  };
  EXPECT_EQ(redIn(0, 90), 0);     // right-aligned: nothing on the left
  EXPECT_GT(redIn(90, 190), 20);  // the glyphs
  EXPECT_EQ(redIn(190, 200), 0);  // the right text padding stays clear

  // The edit spans x 20..180, y 60..90 with a 2-pixel border.
  EXPECT_EQ(Pixel(*window, 20, 75), 0xFFFF0000u);
  // The probe at x 20 is on the left border, so its colour switches between bordercolor and
  // focusbordercolor.
  window->Manager().FindControl(L"edit")->SetFocus();
  EXPECT_EQ(Pixel(*window, 20, 75), 0xFF00FF00u);
  window->Manager().SetFocus(nullptr);
  EXPECT_EQ(Pixel(*window, 20, 75), 0xFFFF0000u);
}

TEST_F(LayoutTest, ASingleLineInAnAreaLowerThanItsLineBoxKeepsAllItsInk) {
  auto window = test::OpenWindow(kLayoutSkin, L"tight.xml");
  testing::ProcessEvents();
  const QImage image = window->GetHost()->grab().toImage();
  // Counts the rows in y0..y1 that hold at least one reddish pixel. Comparing row counts instead
  // of positions lets the two texts differ in alignment.
  auto inkRows = [&](int y0, int y1) {
    int rows = 0;
    for (int y = y0; y < y1; ++y) {
      bool red = false;
      for (int x = 0; x < 200 && !red; ++x) {
        const QColor c = image.pixelColor(x, y);
        red = c.red() > 200 && c.green() < 120 && c.blue() < 120;
      }
      rows += red ? 1 : 0;
    }
    return rows;
  };
  // The second text starts at 20 + 10 = 30 and is 60 high, more than its 29-pixel line box, so its
  // ink is complete and serves as the measure for the tight one.
  const int roomy = inkRows(30, 90);
  // Without this check the comparison below would also pass if neither text were painted, as 0
  // equals 0.
  EXPECT_GT(roomy, 12);
  EXPECT_EQ(inkRows(0, 20), roomy) << "rows of ink lost at the top or bottom";
}

TEST_F(LayoutTest, TabShowsOnlyTheSelectedPage) {
  auto window = test::OpenWindow(kLayoutSkin, L"tab.xml");
  CPaintManagerUI& pm = window->Manager();
  auto* tab = static_cast<CTabLayoutUI*>(pm.FindControl(L"tab"));
  CControlUI* b0 = pm.FindControl(L"b0");
  CControlUI* b1 = pm.FindControl(L"b1");
  EXPECT_EQ(tab->GetCurSel(), 1);
  EXPECT_FALSE(b0->IsVisible());
  EXPECT_TRUE(b1->IsVisible());
  // The control's own flag and its widget's visibility are checked separately, since the two could
  // drift apart.
  EXPECT_TRUE(b1->GetView()->isVisible());

  // Focus is put on the page about to be hidden, so that the switch has something to clear.
  b1->SetFocus();
  ASSERT_TRUE(tab->SelectItem(0));
  EXPECT_TRUE(b0->IsVisible());
  EXPECT_FALSE(b1->IsVisible());
  EXPECT_FALSE(b1->GetView()->isVisible());
  EXPECT_EQ(pm.GetFocus(), nullptr);  // focus does not stay on a hidden page
  // With two pages the valid indexes are 0 and 1; a refused index must leave the selection as it
  // was.
  EXPECT_FALSE(tab->SelectItem(2));
  EXPECT_EQ(tab->GetCurSel(), 0);
}

}  // namespace
}  // namespace toolkit

namespace toolkit {
namespace {

TEST_F(LayoutTest, WheelScrollsListRowsWithinTheirContent) {
  auto window = test::OpenWindow(kLayoutSkin, L"scroll.xml");
  CPaintManagerUI& pm = window->Manager();
  // Sends one wheel event to row r1, not to the list, so it also shows that scrolling works with
  // the pointer over a row. Qt counts 120 units to a notch, and negative means down. sendEvent
  // delivers at once, so the top of r0 can be read straight after.
  auto wheel = [&](int notches) {
    QWidget* view = pm.FindControl(L"r1")->GetView();
    QWheelEvent event(QPointF(5, 5), view->mapToGlobal(QPointF(5, 5)), QPoint(),
                      QPoint(0, notches * 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(view, &event);
    return pm.FindControl(L"r0")->GetPos().top;
  };
  EXPECT_EQ(pm.FindControl(L"r0")->GetPos().top, 0);
  // One notch moves the rows by 30 pixels. A second would reach -60 but stops at -40; going back
  // up gives -10, and then 20, which is held at 0.
  EXPECT_EQ(wheel(-1), -30);
  EXPECT_EQ(wheel(-1), -40);  // 100 pixels of rows in 60: no further than 40
  EXPECT_EQ(wheel(1), -10);
  EXPECT_EQ(wheel(1), 0);
  EXPECT_EQ(wheel(1), 0);
}

}  // namespace
}  // namespace toolkit

namespace toolkit {
namespace {

TEST_F(LayoutTest, GifPlaysOnlyWhileVisible) {
  auto window = test::OpenWindow(kLayoutSkin, L"gif.xml");
  auto* gif = static_cast<CGifAnimUI*>(window->Manager().FindControl(L"gif"));
  // The frames are counted even though the control has not been shown yet.
  EXPECT_EQ(gif->GetFrameCount(), 2);
  EXPECT_FALSE(gif->IsPlaying());
  gif->SetVisible(true);
  EXPECT_TRUE(gif->IsPlaying());
  gif->SetVisible(false);
  EXPECT_FALSE(gif->IsPlaying());
}

}  // namespace
}  // namespace toolkit

namespace toolkit {
namespace {

TEST_F(LayoutTest, BackgroundFollowsTheControlState) {
  auto window = test::OpenWindow(kLayoutSkin, L"states.xml");
  auto* btn = static_cast<CButtonUI*>(window->Manager().FindControl(L"btn"));
  auto* opt = static_cast<COptionUI*>(window->Manager().FindControl(L"opt"));
  auto send = [](CControlUI* control, int type) {
    TEventUI event;
    event.Type = type;
    control->DoEvent(event);
  };
  // The steps build on each other, so their order matters: each starts from the state the one
  // before left behind. Both colours are checked every time, which also shows that events sent to
  // the button leave the option alone.
  struct {
    std::function<void()> step;
    QRgb button, option;
  } steps[] = {
      {[] {}, 0xFF000001, 0xFF000011},
      {[&] { send(btn, UIEVENT_MOUSEENTER); }, 0xFF000002, 0xFF000011},
      {[&] { send(btn, UIEVENT_BUTTONDOWN); }, 0xFF000003, 0xFF000011},
      {[&] {
         // Releasing alone would leave the button hot, with colour ...02; the leave event is what
         // brings it back to the plain colour.
         send(btn, UIEVENT_BUTTONUP);
         send(btn, UIEVENT_MOUSELEAVE);
       },
       0xFF000001, 0xFF000011},
      {[&] {
         // Disabling the button and selecting the option share a step because each affects only
         // its own probe.
         btn->SetEnabled(false);
         opt->Selected(true);
       },
       0xFF000004, 0xFF000012},
  };
  for (const auto& s : steps) {
    s.step();
    // The points are the centres of the two 50-pixel halves.
    EXPECT_EQ(Pixel(*window, 25, 20), s.button);
    EXPECT_EQ(Pixel(*window, 75, 20), s.option);
  }
}

}  // namespace
}  // namespace toolkit
