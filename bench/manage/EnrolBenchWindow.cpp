#include "EnrolBenchWindow.h"

#include "MorvaneToolForWBF/ui/CheckFPName.h"
#include "platform/toolkit/TestHooks.h"

namespace bench {

void AnswerEnrolDialogs() {
  ManageServices services;
  services.authenticate = [](toolkit::WindowImplBase*, CFPDev*) { return true; };
  CMorvaneWin::SetServices(services);
  toolkit::SetModalHook([](toolkit::WindowImplBase& w) {
    if (auto* dialog = dynamic_cast<CheckFPName*>(&w)) {
      dialog->PaintManager().FindControl(L"checkFPNameEdit")->SetText(L"bench");
      toolkit::testing::Click(dialog->PaintManager().FindControl(L"checkFPNameConfirmBtn"));
    }
    toolkit::testing::ProcessEvents();
    if (!w.IsClosed()) w.Close(toolkit::IDOK);
  });
}

void ShowManagementWindow(CMorvaneWin& window) {
  window.Create(nullptr, L"bench", 0x96C80000, 0x00000100);
  window.ShowWindow(true, true);
  toolkit::testing::ProcessEvents();
}

}  // namespace bench
