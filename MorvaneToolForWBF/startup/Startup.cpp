#include "MorvaneToolForWBF/startup/Startup.h"

#include <sys/prctl.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "MorvaneToolForWBF/core/Texts.h"
#include "MorvaneToolForWBF/ui/LayoutChoice.h"
#include "platform/system/CommandLine.h"
#include "platform/system/Language.h"

#ifdef MORVANE_HAVE_LOGON
#include "MorvaneToolForWBF/logon/LogonWin.h"
#include "MorvaneToolForWBF/logon/ProcessExit.h"
#endif
#ifdef MORVANE_HAVE_WBF
#include "MorvaneToolForWBF/wbf/SensorControl.h"
#include "MorvaneToolForWBF/wbf/UserIdentity.h"
#include "MorvaneToolForWBF/wbf/WbfEnrol.h"
#endif
#ifdef MORVANE_HAVE_SERVICE_RESTART
#include "MorvaneToolForWBF/startup/ServiceRestart.h"
#endif

namespace {

// WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU
constexpr toolkit::DWORD kMainWindowStyle = 0x96C80000;
constexpr toolkit::DWORD kMainWindowExStyle = 0x00000100;  // WS_EX_WINDOWEDGE

}  // namespace

ManageServices ProgramServices() {
  ManageServices services;
#ifdef MORVANE_HAVE_LOGON
  services.authenticate = [](toolkit::WindowImplBase* owner, CFPDev* session) {
    return RunLogonWin(owner, session);
  };
#endif
#ifdef MORVANE_HAVE_WBF
  services.wbfEnrol = [](IWbfEnrolSink& sink) { WbfEnrolThread(sink); };
  services.cancelWbfEnrol = [](std::atomic<bool>& running,
                               std::atomic<WINBIO_SESSION_HANDLE>& session) {
    CancelWbfEnrol(running, session);
  };
  services.deleteSensorFingerprint = [](int id) { return DeleteSensorFingerprint(id); };
  services.clearSensorFingerprints = [] { ClearSensorFingerprints(); };
  services.deleteUserWbfTemplates = [] { return DeleteUserWbfTemplates(); };
#endif
  return services;
}

int RunTool(int argc, char** argv) {
  // PINs and mnemonic words pass through this process: no core file, no debugger of
  // the same user reading them.
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  g_isEnglish = ReadLanguageSetting();
  // The toolkit: one application object for every window of the run.
  QApplication application(argc, argv);
#ifdef MORVANE_HAVE_SERVICE_RESTART
  RestartBiometricService();  // its result does not matter to the start
#endif
  const bool noKey = platform::HasNoKeyOption(platform::JoinCommandLine(argc, argv));
  CMorvaneWin::SetServices(ProgramServices());

  auto window = std::make_unique<CMorvaneWin>(!noKey);
#ifdef MORVANE_HAVE_LOGON
  // Leaving the authentication window by Escape ends the program at once: the key is
  // left without a running enrolment or an open connection.
  logon::SetProcessEnding([&window](int code) {
    if (window) window->ReleaseForExit();
    std::fflush(nullptr);
    std::_Exit(code);
  });
#endif
  window->Create(nullptr, texts::ManagementTitle(), kMainWindowStyle, kMainWindowExStyle);
  window->CenterWindow();
  window->ShowModal();
  window.reset();
  return 0;
}
