// skin-preview --list            prints the skin archive's entry names, one a line
// skin-preview LAYOUT OUT.png    builds LAYOUT (e.g. UIMsg_en.xml) as a window offscreen
//                                at its declared size and saves a picture of it
#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "MorvaneToolForWBF/ui/MyDlgWin.h"
#include "platform/toolkit/Resource.h"
#include "platform/toolkit/SkinArchive.h"
#include "platform/toolkit/TestHooks.h"
#include "platform/toolkit/WindowHost.h"

namespace {

// Any layout of the skin, shown the way the program's dialogs are.
class PreviewWindow : public CMyDlgWin {
 public:
  explicit PreviewWindow(std::wstring layout) : m_layout(std::move(layout)) {}
  std::wstring GetWindowClassName() const override { return L"SkinPreview"; }
  std::wstring GetSkinFile() override { return m_layout; }

 private:
  std::wstring m_layout;
};

int ListEntries() {
  const std::shared_ptr<toolkit::SkinArchive> archive =
      toolkit::OpenResourceArchive(kSkinResourceId);
  const std::vector<std::string> names =
      archive ? archive->EntryNames() : std::vector<std::string>{};
  if (names.empty()) {
    std::fprintf(stderr, "skin-preview: no skin archive in this program\n");
    return 1;
  }
  for (const std::string& name : names) std::printf("%s\n", name.c_str());
  return 0;
}

int Render(const std::wstring& layout, const QString& outFile) {
  // No one is there to answer an error box: a layout that cannot be built is reported
  // here, and the toolkit then ends the program with exit code 1.
  toolkit::SetErrorBoxHook([&](const std::wstring&, const std::wstring&) {
    std::fprintf(stderr, "skin-preview: cannot build %s\n",
                 QString::fromStdWString(layout).toLocal8Bit().constData());
  });
  PreviewWindow window(layout);
  window.Create(nullptr, L"preview", 0x10CF0000, 0x00000100);
  window.ShowWindow(true, false);
  toolkit::testing::ProcessEvents();
  const toolkit::SIZE size = window.PaintManager().GetClientSize();
  QWidget* widget = window.GetHost();
  if (widget == nullptr || !widget->isVisible()) {
    std::fprintf(stderr, "skin-preview: the window did not appear\n");
    return 1;
  }
  if (!widget->grab().save(outFile)) {
    std::fprintf(stderr, "skin-preview: cannot write %s\n", qPrintable(outFile));
    return 1;
  }
  std::printf("%dx%d\n", size.cx, size.cy);
  window.Close(toolkit::IDOK);
  toolkit::testing::ProcessEvents();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc == 2 && std::string(argv[1]) == "--list") return ListEntries();
  if (argc == 3) return Render(QString::fromLocal8Bit(argv[1]).toStdWString(), argv[2]);
  std::fprintf(stderr, "usage: skin-preview --list | skin-preview LAYOUT OUT.png\n");
  return 2;
}
