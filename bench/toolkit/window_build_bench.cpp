// Builds and shows each window of the program offscreen many times and prints the
// median time per window and language. Goals: the message box under 15 ms, the
// management window's layout under 60 ms.
#include <QApplication>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "MorvaneToolForWBF/ui/CheckFPName.h"
#include "MorvaneToolForWBF/ui/LayoutChoice.h"
#include "MorvaneToolForWBF/ui/MenuUI.h"
#include "MorvaneToolForWBF/ui/MsgWin.h"
#include "platform/base/Language.h"
#include "platform/toolkit/Builder.h"
#include "platform/toolkit/TestHooks.h"

namespace {

using Clock = std::chrono::steady_clock;

// A dialog built from one of the skin's layouts, as the larger windows are.
class LayoutWindow : public CMyDlgWin {
 public:
  explicit LayoutWindow(std::wstring stem) : m_stem(std::move(stem)) {}
  std::wstring GetWindowClassName() const override { return L"BenchWindow"; }
  // The stem goes through LanguageLayout when the window asks for its skin, not in the
  // constructor, and main uses the same stems for both languages.
  std::wstring GetSkinFile() override { return ui::LanguageLayout(m_stem); }

 private:
  std::wstring m_stem;
};

// All three are in milliseconds.
struct Figures {
  double median, min, max;
};

// Sorts its own copy, so the caller's samples keep their order. The list must not be empty; the
// callers pass at least two samples. With 41 samples the median is entry 20, the true middle; with
// an even number it is the upper of the two middle ones, so for 2 samples it equals the maximum.
Figures Summarise(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.front(), ms.back()};
}

// Times `make` (which creates and shows a window and returns it) `runs` times; the
// window is closed and its events drained outside the timed part.
template <typename Window>
Figures Time(int runs, const std::function<std::unique_ptr<Window>()>& make) {
  std::vector<double> samples;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    // The window is constructed inside `make`, so the sample covers the constructor as well as
    // Create and the show.
    std::unique_ptr<Window> window = make();
    toolkit::testing::ProcessEvents();  // layout and first paint
    samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    // Events queued by Close are drained while the window object still exists, as it is destroyed
    // only at the end of this round. Leaving them would also charge them to the next sample.
    window->Close(toolkit::IDCANCEL);
    toolkit::testing::ProcessEvents();
  }
  return Summarise(samples);
}

// Takes ownership and hands the window back as its concrete type, which is what lets a lambda
// returning Shown(...) serve as the `make` of Time for that type.
template <typename Window>
std::unique_ptr<Window> Shown(std::unique_ptr<Window> window, const wchar_t* title,
                              toolkit::DWORD style) {
  window->Create(nullptr, title, style, 0x00000100);
  window->CenterWindow();
  window->ShowWindow(true, true);
  return window;
}

// A goal of 0 means there is none, and the verdict is left out. The comparison is strict and uses
// the unrounded median: 14.996 ms prints as 15.00 and still meets a goal of 15. A miss does not
// change the exit status.
void Report(const char* what, bool english, const Figures& f, double goal) {
  std::printf("%-34s %-7s median %7.2f ms  (min %6.2f, max %7.2f)", what,
              english ? "English" : "Chinese", f.median, f.min, f.max);
  if (goal > 0) std::printf("  goal < %.0f ms: %s", goal, f.median < goal ? "met" : "MISSED");
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  // A platform already chosen in the environment is kept. This has to come before QApplication,
  // which reads the variable when constructed.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The default of 41 is odd, so the median is a real middle sample. An argument below 3 is raised
  // to 3, and so is text that is not a number, for which atoi gives 0.
  const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 41;
  constexpr toolkit::DWORD kFrame = 0x10CF0000, kDialog = 0x96C80000;
  std::array<FP_RECORD, FP_MAX_RECORDS> records{};
  FP_INFO info{};
  // `info` only points at `records`, so the array has to live as long as the name dialogs that
  // receive `info`. These dialogs also share the one `name` buffer over all runs.
  info.pRecords = records.data();
  char name[32] = {};

  std::printf("%d runs each, offscreen; create + build + show + first paint\n", runs);
  for (bool english : {false, true}) {
    // Set before the warm-up, so that the untimed round and the timed ones build the same
    // language.
    g_isEnglish = english;
    // One untimed round warms fonts, image decoding and the archive index.
    Time<CMsgWin>(
        2, [] { return Shown(std::make_unique<CMsgWin>(L"Info", L"m"), L"MsgInfo", kFrame); });
    Time<LayoutWindow>(
        2, [] { return Shown(std::make_unique<LayoutWindow>(L"UIMorvane"), L"w", kFrame); });

    Report("message box (information)", english,
           Time<CMsgWin>(runs,
                         [] {
                           return Shown(
                               std::make_unique<CMsgWin>(L"Info", L"A message of a usual length."),
                               L"MsgInfo", kFrame);
                         }),
           15);
    Report("message box (question)", english,
           Time<CMsgWin>(runs,
                         [] {
                           auto box = std::make_unique<CMsgWin>(L"Ask", L"Delete the fingerprint?");
                           // Style and alert are set before Shown creates the window, so the first
                           // layout and paint already show the question form with two buttons.
                           box->SetStyle(CMsgWin::MSG_TWO_BUTTONS | CMsgWin::MSG_ICON_ASK);
                           box->SetAlert(true);
                           return Shown(std::move(box), L"MsgQuestion", kFrame);
                         }),
           15);
    Report(
        "context menu", english,
        Time<LayoutWindow>(
            runs, [] { return Shown(std::make_unique<LayoutWindow>(L"UIMenu"), L"Menu", kFrame); }),
        0);
    Report("fingerprint-name dialog", english,
           Time<CheckFPName>(
               runs,
               [&] { return Shown(std::make_unique<CheckFPName>(&info, name, 1), L"n", kDialog); }),
           0);
    Report(
        "authentication window layout", english,
        Time<LayoutWindow>(
            runs, [] { return Shown(std::make_unique<LayoutWindow>(L"UILogon"), L"a", kDialog); }),
        0);
    // Built in a plain LayoutWindow and not in CMorvaneWin, so the figure under the 60 ms goal
    // covers building and painting the layout, but none of that class's own work.
    Report(
        "management window layout", english,
        Time<LayoutWindow>(
            runs, [] { return Shown(std::make_unique<LayoutWindow>(L"UIMorvane"), L"m", kFrame); }),
        60);

    // One fingerprint row built into the shown management window, as each list row is.
    auto host = Shown(std::make_unique<LayoutWindow>(L"UIMorvane"), L"m", kFrame);
    // Finishes the host's own layout and first paint before the first row is timed.
    toolkit::testing::ProcessEvents();
    std::vector<double> rowSamples;
    for (int i = 0; i < runs; ++i) {
      const auto start = Clock::now();
      toolkit::CDialogBuilder builder;
      // The row is built against the host's paint manager, but this loop never adds it to the
      // host. It is freed at the end of each round, after the sample is taken and long before the
      // host closes.
      std::unique_ptr<toolkit::CControlUI> row(
          builder.Create(ui::LanguageLayout(L"FP_List_Data"), host.get(), &host->PaintManager()));
      rowSamples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    Report("one fingerprint row (detached)", english, Summarise(rowSamples), 0);
    // The host is closed and drained within its own language pass, before g_isEnglish changes for
    // the next one.
    host->Close(toolkit::IDCANCEL);
    toolkit::testing::ProcessEvents();
  }
  return 0;
}
