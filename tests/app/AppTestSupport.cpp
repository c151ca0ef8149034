#include "tests/app/AppTestSupport.h"

#include <thread>

#include "MorvaneToolForWBF/ui/CheckFPName.h"
#include "MorvaneToolForWBF/ui/LayoutChoice.h"
#include "platform/toolkit/Container.h"

namespace apptest {

std::wstring TestDialog::GetSkinFile() {
  return byLanguage_ ? ui::LanguageLayout(stem_) : stem_;
}

void OpenModeless(toolkit::WindowImplBase& window, toolkit::HWND parent) {
  window.Create(parent, L"test", 0x10CF0000, 0x00000100);
  window.ShowWindow(true, true);
  toolkit::testing::ProcessEvents();
}

void CloseAndSettle(toolkit::WindowImplBase& window) {
  if (!window.IsClosed()) window.Close(toolkit::IDCANCEL);
  SettleUntil([&] { return window.IsClosed(); });
}

bool SettleUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    toolkit::testing::ProcessEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

template <typename Char>
static std::string MakeCaseName(std::basic_string_view<Char> what) {
  std::string name;
  for (Char c : what) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    name += alnum ? static_cast<char>(c) : '_';
  }
  return name.empty() ? "none" : name;
}

std::string CaseName(std::string_view what) {
  return MakeCaseName(what);
}
std::string CaseName(std::wstring_view what) {
  return MakeCaseName(what);
}

std::wstring TextOf(toolkit::WindowImplBase& window, const std::wstring& name) {
  toolkit::CControlUI* control = nullptr;
  if (auto* dialog = dynamic_cast<CMyBaseWin*>(&window))
    control = dialog->PaintManager().FindControl(name);
  else if (auto* nameDialog = dynamic_cast<CheckFPName*>(&window))
    control = nameDialog->PaintManager().FindControl(name);
  return control != nullptr ? control->GetText() : L"<missing>";
}

void ForEachControl(toolkit::CControlUI* control,
                    const std::function<void(toolkit::CControlUI*)>& visit,
                    const std::function<void()>& afterSelect) {
  if (control == nullptr) return;
  visit(control);
  auto* container = dynamic_cast<toolkit::CContainerUI*>(control);
  if (container == nullptr) return;
  auto* tab = dynamic_cast<toolkit::CTabLayoutUI*>(control);
  const int selected = tab ? tab->GetCurSel() : -1;
  for (int i = 0; i < container->GetCount(); ++i) {
    if (tab) {
      tab->SelectItem(i);
      if (afterSelect) afterSelect();
    }
    ForEachControl(container->GetItemAt(i), visit, afterSelect);
  }
  if (tab && selected >= 0) tab->SelectItem(selected);
}

}  // namespace apptest
