// Window life: modal runs, closing from any thread, posted work, caption band and size
// box, the drop shadow, rows built from their own layout file, and failed layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <QString>

#include "SkinFixture.h"
#include "platform/toolkit/WindowHost.h"

namespace toolkit {
namespace {

constexpr int kWindowSkin = 300;

const char* kDialogLayout = R"(<Window size="300,200" caption="0,0,0,40" sizebox="0,0,0,0">
  <VerticalLayout>
    <HorizontalLayout height="40">
      <Control/>
      <Button name="closebtn" width="40"/>
    </HorizontalLayout>
    <Button name="btnok" height="30"/>
    <Mystery><Button name="hidden"/></Mystery>
    <MyButton name="custom" height="30"/>
    <List name="fpList"><ListHeader><ListHeaderItem text="ID" width="60"/></ListHeader></List>
  </VerticalLayout>
</Window>)";

const char* kFrameLayout =
    R"(<Window size="300,200" caption="0,5,0,100" sizebox="4,4,4,4" mininfo="200,150">
  <VerticalLayout/>
</Window>)";

const char* kRowLayout = R"(<Window size="10,10" caption="0,5,0,100" sizebox="0,0,0,0">
  <Font id="1" name="DejaVu Sans" size="14"/>
  <ListContainerElement height="26">
    <HorizontalLayout>
      <Label name="fid" width="60"/>
      <Button name="del" float="true" pos="23,3,49,29"/>
    </HorizontalLayout>
  </ListContainerElement>
</Window>)";

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::RegisterSkin(kWindowSkin, {{"dlg.xml", kDialogLayout},
                                     {"frame.xml", kFrameLayout},
                                     {"row.xml", kRowLayout},
                                     {"broken.xml", "<Window><VerticalLayout></Window>"}});
  }
  void TearDown() override {
    SetModalHook(nullptr);
    testing::ProcessEvents();
  }
};

TEST_F(WindowTest, ModalRunReturnsTheCloseCodeWhileTheParentIsDisabled) {
  auto parent = test::OpenWindow(kWindowSkin, L"dlg.xml");
  struct Case {
    std::function<void(WindowImplBase&)> answer;
    UINT expected;
  } cases[] = {
      {[](WindowImplBase& w) { w.Close(IDYES); }, IDYES},
      // The first close request wins; later ones change nothing.
      {[](WindowImplBase& w) {
         w.Close(IDOK);
         w.Close(IDCANCEL);
       },
       IDOK},
      // Closing from a worker thread is posted to the UI thread.
      {[](WindowImplBase& w) { std::thread([&w] { w.Close(IDNO); }).join(); }, IDNO},
      // A close from the window system (Alt+F4) ends with 0.
      {[](WindowImplBase& w) { w.GetHost()->close(); }, 0},
  };
  for (const Case& c : cases) {
    test::RecordingWindow dialog(kWindowSkin, L"dlg.xml");
    dialog.Create(parent->GetHWND(), L"MsgInfo", 0x10CF0000, 0x100);
    int hookCalls = 0;
    bool parentEnabledDuringRun = true;
    SetModalHook([&](WindowImplBase& w) {
      ++hookCalls;
      EXPECT_EQ(&w, &dialog);
      EXPECT_TRUE(w.IsWindowVisible());
      parentEnabledDuringRun = parent->IsWindowEnabled();
      c.answer(w);
    });
    EXPECT_EQ(dialog.ShowModal(), c.expected);
    EXPECT_EQ(hookCalls, 1);
    EXPECT_FALSE(parentEnabledDuringRun);
    EXPECT_TRUE(parent->IsWindowEnabled());
    EXPECT_FALSE(dialog.IsWindowVisible());
    EXPECT_EQ(dialog.GetWindowTitle(), L"MsgInfo");
  }
}

TEST_F(WindowTest, CloseRequestPassesThroughHandleMessage) {
  test::RecordingWindow dialog(kWindowSkin, L"dlg.xml");
  dialog.Create(nullptr, L"d", 0, 0);
  int vetoes = 1;
  dialog.onMessage = [&](UINT msg, WPARAM, LPARAM, bool& handled) -> LRESULT {
    if (msg == WM_CLOSE && vetoes-- > 0) handled = true;
    return 0;
  };
  SetModalHook([](WindowImplBase& w) {
    w.Close(5);  // refused by the window
    w.Close(3);
  });
  EXPECT_EQ(dialog.ShowModal(), 3u);
}

TEST_F(WindowTest, PostedWorkRunsOnTheUiThreadInOrderAndIsDroppedForClosedWindows) {
  auto window = test::OpenWindow(kWindowSkin, L"dlg.xml");
  std::vector<int> ran;
  bool allOnUiThread = true;
  UiPoster poster(*window);
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) {
      poster.Post([&, i] {
        allOnUiThread = allOnUiThread && IsUiThread();
        ran.push_back(i);
      });
    }
  });
  worker.join();
  testing::ProcessEvents();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(allOnUiThread);

  window->Close(IDOK);
  PostToUiThread(window->GetHWND(), [&] { ran.push_back(99); });
  testing::ProcessEvents();
  EXPECT_TRUE(window->IsClosed());
  EXPECT_EQ(ran.size(), 3u);
}

// Work posted while the UI thread runs earlier posts at the same time: Qt frees each on
// whichever thread lets go of it last, often the worker's just after the run. Each piece
// runs once and is freed, whether it ran or its window had closed.
TEST_F(WindowTest, PostedWorkRunsOnceAndIsFreedOnWhicheverThreadLetsGoLast) {
  auto window = test::OpenWindow(kWindowSkin, L"dlg.xml");
  UiPoster poster(*window);
  auto token = std::make_shared<int>(0);
  constexpr int kPosts = 300;
  std::vector<int> ran(kPosts, 0);
  std::atomic<bool> done{false};
  std::thread worker([&, poster] {
    for (int i = 0; i < kPosts; ++i) {
      auto text = std::make_shared<std::wstring>(L"piece " + std::to_wstring(i));
      poster.Post([&ran, i, token, text] { ran[i] += text->empty() ? 0 : 1; });
    }
    done = true;
    poster.Post([] {});  // wakes the wait below
  });
  // Waiting for events, the UI thread runs each piece as soon as it is posted, while the
  // worker is still inside the post.
  while (!done.load()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  worker.join();
  testing::ProcessEvents();
  EXPECT_EQ(std::count(ran.begin(), ran.end(), 1), kPosts);

  window->Close(IDOK);
  testing::ProcessEvents();
  poster.Post([&ran, token] { ran[0] = 99; });
  testing::ProcessEvents();
  EXPECT_EQ(ran[0], 1);
  EXPECT_EQ(token.use_count(), 1) << "posted work was not freed";
}

// A window that closes and deletes itself while its worker keeps posting: the worker
// holds only a poster, and nothing posted reaches the window once it is gone. (Run under
// the address sanitizer, a stray access to the deleted window is reported.)
TEST_F(WindowTest, WorkerPostingThroughAPosterOutlivesAWindowThatDeletesItself) {
  struct SelfDeletingWindow : test::RecordingWindow {
    using test::RecordingWindow::RecordingWindow;
    void OnFinalMessage(HWND) override {
      *deleted = true;
      delete this;
    }
    std::shared_ptr<bool> deleted = std::make_shared<bool>(false);
  };
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    auto* window = new SelfDeletingWindow(kWindowSkin, L"dlg.xml");
    window->Create(nullptr, L"d", 0, 0);
    window->ShowWindow(true, false);
    std::shared_ptr<bool> deleted = window->deleted;
    int ranAfterDeletion = 0;
    int ran = 0;
    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    UiPoster poster(*window);
    std::thread worker([&, poster] {
      while (!stop.load()) {
        poster.Post([&, window] {
          if (*deleted) ++ranAfterDeletion;
          ++ran;
          window->GetPaintManager().FindControl(L"btnok");
        });
        poster.PostMessage(WM_USER + 1);
        if (posted.fetch_add(1) % 7 == 3) poster.Close(IDCANCEL);
        std::this_thread::yield();
      }
    });
    // Let some work run, then close from the UI thread while the worker goes on.
    while (posted.load() < 50) std::this_thread::yield();
    testing::ProcessEvents();
    if (!*deleted) window->Close(IDOK);
    testing::ProcessEvents();
    const int postedAtDeletion = posted.load();
    while (posted.load() < postedAtDeletion + 50) std::this_thread::yield();
    stop = true;
    worker.join();
    testing::ProcessEvents();
    EXPECT_TRUE(*deleted) << "round " << round;
    EXPECT_EQ(ranAfterDeletion, 0) << "round " << round;
  }
}

TEST_F(WindowTest, CaptionBandDragsAndSizeBoxResizes) {
  auto window = test::OpenWindow(kWindowSkin, L"frame.xml");
  window->MoveWindowTo(POINT{100, 100});
  struct {
    POINT from, to;
    RECT expected;
  } cases[] = {
      {{150, 20}, {190, 50}, {140, 130, 440, 330}},    // inside the band: moves
      {{150, 4}, {170, 24}, {140, 130, 440, 330}},     // above the band (y < 5): stays
      {{150, 120}, {170, 140}, {140, 130, 440, 330}},  // below the band: stays
      {{298, 198}, {318, 208}, {140, 130, 460, 340}},  // bottom-right corner: grows
      {{1, 150}, {150, 150}, {260, 130, 460, 340}},    // left edge: stops at min width 200
  };
  for (const auto& c : cases) {
    testing::DragWindow(*window, c.from, c.to);
    RECT rc = window->GetWindowRect();
    EXPECT_EQ(rc, c.expected) << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom;
  }
  EXPECT_EQ(window->Manager().GetClientSize(), (SIZE{200, 210}));
}

TEST_F(WindowTest, CaptionDoubleClickIsAMessageTheWindowMayRefuse) {
  for (bool refuse : {true, false}) {
    auto window = std::make_unique<test::RecordingWindow>(kWindowSkin, L"frame.xml");
    window->onMessage = [refuse](UINT msg, WPARAM, LPARAM, bool& handled) -> LRESULT {
      handled = refuse && msg == WM_NCLBUTTONDBLCLK;
      return 0;
    };
    window->Create(nullptr, L"f", 0x10CF0000, 0);
    window->ShowWindow();
    testing::DoubleClickAt(*window, POINT{150, 150});  // outside the band
    testing::DoubleClickAt(*window, POINT{150, 50});
    testing::ProcessEvents();
    int seen = 0;
    for (const auto& m : window->messages) seen += m.msg == WM_NCLBUTTONDBLCLK;
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(window->IsMaximized(), !refuse);
  }
}

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST_F(WindowTest, FirstPaintHookRunsOnceAfterTheWholeFirstPaint) {
  test::RecordingWindow window(kWindowSkin, L"dlg.xml");
  window.Create(nullptr, L"d", 0, 0);
  PaintCounter hostPaints, buttonPaints;
  window.GetHost()->installEventFilter(&hostPaints);
  window.Manager().FindControl(L"btnok")->GetView()->installEventFilter(&buttonPaints);
  std::vector<std::pair<int, int>> paintsAtHook;
  window.onFirstPaint = [&] { paintsAtHook.push_back({hostPaints.paints, buttonPaints.paints}); };

  window.ShowWindow(true, false);
  EXPECT_TRUE(paintsAtHook.empty());  // showing posts the paint; nothing has run yet
  testing::ProcessEvents();
  ASSERT_EQ(paintsAtHook.size(), 1u);
  EXPECT_GE(paintsAtHook[0].first, 1);   // the window was drawn
  EXPECT_GE(paintsAtHook[0].second, 1);  // and its controls with it
  // Later paints do not call it again.
  window.GetHost()->repaint();
  testing::ProcessEvents();
  EXPECT_GT(hostPaints.paints, paintsAtHook[0].first);
  EXPECT_EQ(paintsAtHook.size(), 1u);
}

TEST_F(WindowTest, FirstPaintHookIsDroppedForAWindowGoneBeforeItRuns) {
  int calls = 0;
  // Painted (rendering sends the paint events at once), so the hook is on its way;
  // then the window goes before the event loop runs it.
  const auto paintNow = [](test::RecordingWindow& window) {
    PaintCounter paints;
    window.GetHost()->installEventFilter(&paints);
    QImage image(window.GetHost()->size(), QImage::Format_ARGB32_Premultiplied);
    window.GetHost()->render(&image);
    window.GetHost()->removeEventFilter(&paints);
    return paints.paints;
  };
  test::RecordingWindow closed(kWindowSkin, L"dlg.xml");
  closed.Create(nullptr, L"c", 0, 0);
  closed.onFirstPaint = [&] { ++calls; };
  ASSERT_EQ(paintNow(closed), 1);
  closed.HandleCloseRequest(IDOK);
  ASSERT_TRUE(closed.IsClosed());
  testing::ProcessEvents();

  auto destroyed = std::make_unique<test::RecordingWindow>(kWindowSkin, L"dlg.xml");
  destroyed->Create(nullptr, L"x", 0, 0);
  destroyed->onFirstPaint = [&] { ++calls; };
  ASSERT_EQ(paintNow(*destroyed), 1);
  destroyed.reset();
  testing::ProcessEvents();
  EXPECT_EQ(calls, 0);

  // Without either, the same paint does lead to the call.
  test::RecordingWindow kept(kWindowSkin, L"dlg.xml");
  kept.Create(nullptr, L"k", 0, 0);
  kept.onFirstPaint = [&] { ++calls; };
  ASSERT_EQ(paintNow(kept), 1);
  testing::ProcessEvents();
  EXPECT_EQ(calls, 1);
}

TEST_F(WindowTest, ShadowFollowsItsWindow) {
  auto window = test::OpenWindow(kWindowSkin, L"dlg.xml");
  window->MoveWindowTo(POINT{50, 60});
  CWndShadow shadow;
  shadow.Create(window->GetHWND());
  EXPECT_TRUE(shadow.SetSize(2));
  EXPECT_TRUE(shadow.SetSharpness(5));
  EXPECT_TRUE(shadow.SetDarkness(200));
  EXPECT_TRUE(shadow.SetPosition(0, 0));
  EXPECT_FALSE(shadow.SetSize(21));
  EXPECT_FALSE(shadow.SetDarkness(256));
  testing::ProcessEvents();
  ASSERT_TRUE(shadow.IsShown());
  EXPECT_EQ(shadow.GetShadowRect(), (RECT{48, 58, 352, 262}));
  window->MoveWindowTo(POINT{10, 10});
  EXPECT_EQ(shadow.GetShadowRect(), (RECT{8, 8, 312, 212}));
  window->ShowWindow(false);
  EXPECT_FALSE(shadow.IsShown());
}

TEST_F(WindowTest, BuilderAsksForUnknownTagsAndSkipsUnanswered) {
  std::vector<std::wstring> asked;
  auto window = std::make_unique<test::RecordingWindow>(kWindowSkin, L"dlg.xml");
  window->onCreate = [&](const std::wstring& tag) -> CControlUI* {
    asked.push_back(tag);
    return tag == L"MyButton" ? new CButtonUI : nullptr;
  };
  window->Create(nullptr, L"d", 0, 0);
  EXPECT_EQ(asked, (std::vector<std::wstring>{L"Mystery", L"MyButton"}));
  EXPECT_EQ(window->Manager().FindControl(L"hidden"), nullptr);
  ASSERT_NE(window->Manager().FindControl(L"custom"), nullptr);
  EXPECT_EQ(window->Manager().FindControl(L"custom")->GetClass(), L"Button");
}

TEST_F(WindowTest, DetachedRowMergesWindowSettingsAndMayRemoveItselfOnClick) {
  auto window = test::OpenWindow(kWindowSkin, L"dlg.xml");
  CPaintManagerUI& pm = window->Manager();
  auto* list = static_cast<CListUI*>(pm.FindControl(L"fpList"));
  ASSERT_TRUE(list);
  window->onNotify = [&](TNotifyUI& msg) {
    if (msg.sType == L"click" && msg.pSender->GetName() == L"del")
      list->Remove(reinterpret_cast<CControlUI*>(msg.pSender->GetTag()));
  };

  CDialogBuilder builder;
  for (int i = 0; i < 2; ++i) {
    CControlUI* row = builder.Create(L"row.xml", window.get(), &pm);
    ASSERT_TRUE(row);
    row->SetMinHeight(28);
    pm.FindSubControlByName(row, L"del")->SetTag(reinterpret_cast<UINT_PTR>(row));
    pm.FindSubControlByName(row, L"fid")->SetText(std::to_wstring(i));
    list->Add(row);
  }
  EXPECT_EQ(pm.GetCaptionRect(), (RECT{0, 5, 0, 100}));
  EXPECT_EQ(pm.GetSizeBox(), (RECT{0, 0, 0, 0}));
  EXPECT_EQ(pm.GetFont(1).pixelSize(), 14);
  EXPECT_EQ(pm.GetClientSize(), (SIZE{300, 200}));  // the row's size is not applied

  ASSERT_EQ(list->GetCount(), 2);
  CControlUI* first = list->GetItemAt(0);
  EXPECT_EQ(first->GetPos().Height(), 28);
  EXPECT_EQ(list->GetItemAt(1)->GetPos().top, first->GetPos().bottom);
  testing::Click(pm.FindSubControlByName(first, L"del"));
  testing::ProcessEvents();
  ASSERT_EQ(list->GetCount(), 1);
  EXPECT_EQ(pm.FindSubControlByName(list->GetItemAt(0), L"fid")->GetText(), L"1");
  EXPECT_EQ(pm.FindControl(L"fid")->GetText(), L"1");
  list->RemoveAll();
  testing::ProcessEvents();
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_NE(list->GetHeader(), nullptr);
}

TEST_F(WindowTest, LayoutThatCannotBeBuiltShowsTheErrorAndExitsWithOne) {
  struct {
    int skin;
    const wchar_t* file;
  } cases[] = {
      {kWindowSkin, L"missing.xml"}, {kWindowSkin, L"broken.xml"}, {kWindowSkin + 1, L"dlg.xml"}};
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          SetErrorBoxHook([](const std::wstring& text, const std::wstring& caption) {
            std::fprintf(stderr, "box: %s / %s\n",
                         QString::fromStdWString(text).toUtf8().constData(),
                         QString::fromStdWString(caption).toUtf8().constData());
          });
          test::RecordingWindow window(c.skin, c.file);
          window.Create(nullptr, L"x", 0, 0);
          std::fprintf(stderr, "still running\n");
        },
        ::testing::ExitedWithCode(1), "box: 加载资源文件失败 / Duilib\n$");
  }
}

}  // namespace
}  // namespace toolkit
